#include "port/sim/streamreplay.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "port/sim/readerthread.h"
#include "port/sim/recording.h"
#include "stopsignal.h"

namespace velkor::plat {

using Pos = unsigned __int128;

// The samples held, by their position from the start counting every loop:
// [lo, hi), at ring[pos % ring.size()]. A recording that fits is held whole
// by its own sample numbers and read once.
struct StreamedReplay::Window {
    std::unique_ptr<SampleStream> stream;
    std::string name;
    bool loop;
    double amp, offset;
    StreamReading how;
    uint64_t n;
    bool resident;

    std::mutex m;
    std::condition_variable cv;
    // Left uninitialised: its pages are touched as the reader fills them.
    std::unique_ptr<float[]> ring_data;
    std::span<float> ring;
    Pos lo = 0, hi = 0;
    uint64_t moves = 0;  // bumped each time the window is moved, so a read under way is dropped
    std::string fault;   // why the reader stopped
    bool stop = false;
    bool waiting = false;  // the reader waits for room
    bool lost = false, noted = false;
    // Paced: a wait for the reader ran out; the next samples are held
    // without waiting until one is found read.
    bool behind = false;
    double last = 0;     // the last value given
    // The last instant asked for, and when on the wall clock (paced only).
    bool asked = false;
    uint64_t asked_us = 0;
    std::chrono::steady_clock::time_point asked_at;
    // The sampling waits for the reader: its clock stands still meanwhile.
    bool wanting = false;

    static constexpr uint64_t block = 16384;
    // How long a paced clock waits for a sample not read yet (a seek, the
    // first look after a menu) before it holds the last value instead.
    static constexpr std::chrono::milliseconds catch_up{500};

    using Deadline = std::chrono::steady_clock::time_point;
    static constexpr Deadline never = Deadline::max();

    // Where position pos stands in the ring; in 64 bits for the first 2^64
    // samples, a division of 128 being many times dearer.
    size_t slot(Pos pos) const {
        return size_t(pos >> 64 ? pos % ring.size() : uint64_t(pos) % ring.size());
    }

    bool room() const { return fault.empty() && hi - lo < ring.size() && (loop && !resident ? true : hi < n); }

    Pos at(uint64_t t_us) const {
        SamplePosition p = position_at(t_us, n, stream->rate_samples(), stream->rate_per_us(), loop);
        return p.held ? Pos(n - 1) : p.whole;
    }

    // A paced clock moves with the wall clock while the program asks for no
    // sample (a menu waits for a key): the window follows it there, a
    // quarter of itself behind, so the sampling finds it where it resumes.
    void follow_the_clock() {
        if (!how.keep_pace || resident || !asked || wanting) return;
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - asked_at);
        Pos e = at(asked_us + uint64_t(us.count()));
        Pos behind = ring.size() / 4;
        if (e < lo + behind) return;
        e -= behind;
        if (e > hi) {
            lo = hi = e;
            ++moves;
        } else {
            lo = e;
        }
    }

    void read_ahead() {
        std::vector<float> buf(size_t(std::min<uint64_t>(block, ring.size())));
        std::unique_lock lk(m);
        for (;;) {
            follow_the_clock();
            if (!stop && !room()) {
                waiting = true;
                cv.wait_for(lk, std::chrono::milliseconds(how.keep_pace ? 5 : 1000));
                waiting = false;
            }
            if (stop) return;
            if (!room()) continue;
            const Pos from = hi;
            const uint64_t moved = moves;
            const uint64_t first = uint64_t(from % n);
            const size_t k = size_t(std::min<Pos>({block, ring.size() - (hi - lo), n - first}));
            std::string error;
            lk.unlock();
            bool ok = stream->read(first, std::span<float>(buf.data(), k), error);
            lk.lock();
            if (!ok && reads_end()) return;  // given up for a stop: no fault of the file's
            if (moved != moves) continue;    // the window moved while reading
            if (ok) {
                for (size_t q = 0, r = slot(from); q < k; ++q, r = r + 1 == ring.size() ? 0 : r + 1) ring[r] = buf[q];
                hi = from + k;
            } else {
                fault = error;
            }
            cv.notify_all();
        }
    }

    // Until ready() or the reader fails, up to until; a stop ends the wait,
    // whatever the reader is stuck in. Whether ready().
    template <class Ready>
    bool wait_for_reader(std::unique_lock<std::mutex>& lk, Ready ready, Deadline until) {
        while (!ready() && fault.empty() && !stop_asked()) {
            auto now = std::chrono::steady_clock::now();
            if (now >= until) break;
            cv.wait_for(lk, std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(20)));
        }
        return ready();
    }
};

StreamedReplay::StreamedReplay(std::unique_ptr<SampleStream> stream, std::string name, bool loop, double amp,
                               double offset, StreamReading how)
    : w_(std::make_shared<Window>()) {
    Window& w = *w_;
    w.n = stream->count();
    w.stream = std::move(stream);
    w.name = std::move(name);
    w.loop = loop;
    w.amp = amp;
    w.offset = offset;
    w.how = how;
    uint64_t window = how.window;
    if (!window) {
        unsigned __int128 half_second = (unsigned __int128)500'000 * w.stream->rate_samples() / w.stream->rate_per_us();
        window = uint64_t(std::clamp<unsigned __int128>(half_second, 1 << 14, 1 << 18));
    }
    window = std::max<uint64_t>(window, 2);
    w.resident = w.n <= window;
    const size_t ring_size = size_t(w.resident ? w.n : window);
    w.ring_data = std::make_unique_for_overwrite<float[]>(ring_size);
    w.ring = std::span<float>(w.ring_data.get(), ring_size);
    // The thread holds the window too: one let go at the end (stuck in a
    // read) still finds it there.
    reader_ = std::make_unique<ReaderThread>([w = w_] { w->read_ahead(); });
    if (how.keep_pace) {
        // The start of the file before the run starts: the first frames do
        // not wait for the disk.
        std::unique_lock lk(w.m);
        const uint64_t first = std::min<uint64_t>({w.n, Window::block, w.ring.size()});
        w.wait_for_reader(lk, [&] { return w.hi >= first; }, Window::never);
        // The clock starts now: the window follows it from here, so that
        // it lies where the first sample is asked, however late that is.
        w.asked = true;
        w.asked_us = 0;
        w.asked_at = std::chrono::steady_clock::now();
    }
}

StreamedReplay::~StreamedReplay() {
    {
        std::lock_guard lk(w_->m);
        w_->stop = true;
    }
    w_->cv.notify_all();
    reader_->end();
}

double StreamedReplay::volts(uint64_t t_us) const {
    Window& w = *w_;
    SamplePosition p = position_at(t_us, w.n, w.stream->rate_samples(), w.stream->rate_per_us(), w.loop);
    std::string lost, noted;
    double v;
    {
        std::unique_lock lk(w.m);
        if (w.lost) return w.last;
        if (w.how.keep_pace) {
            w.asked = true;
            w.asked_us = t_us;
            w.asked_at = std::chrono::steady_clock::now();
        }
        // The first and the last position needed.
        Pos a = w.resident ? Pos(std::min(p.i, p.j)) : p.held ? Pos(w.n - 1) : p.whole;
        Pos b = w.resident ? Pos(std::max(p.i, p.j)) : p.held ? a : a + 1;
        if (!w.resident && (a < w.lo || a > w.hi)) {
            // Behind the window or past what is read: read from there on.
            w.lo = w.hi = a;
            ++w.moves;
            w.cv.notify_all();
        } else if (!w.resident && a > w.lo) {
            w.lo = a;  // what lies before is not needed again
            if (w.waiting && w.hi - w.lo <= w.ring.size() - Window::block) w.cv.notify_all();
        }
        if (b >= w.hi && !(w.how.keep_pace && w.behind)) {
            // Paced, the unit's clock stands still while it waits (the
            // window does not follow the wall clock away) and goes on from
            // where it stood.
            w.wanting = true;
            auto until = w.how.keep_pace ? std::chrono::steady_clock::now() + Window::catch_up : Window::never;
            w.wait_for_reader(lk, [&] { return b < w.hi; }, until);
            w.wanting = false;
            if (w.how.keep_pace) w.asked_at = std::chrono::steady_clock::now();
        }
        if (b < w.hi) {
            w.behind = false;
            float xi = w.ring[w.slot(w.resident ? Pos(p.i) : a)];
            float xj = w.ring[w.slot(w.resident ? Pos(p.j) : b)];
            w.last = replayed(p, xi, xj, w.amp, w.offset);
        } else if (!w.fault.empty()) {
            w.lost = true;
            lost = "replay of " + w.name + " stopped: " + w.fault + "; the unit holds its last value";
        } else if (stop_asked()) {
            // Ending: what the reader gave up for the stop is no one's loss.
        } else {
            w.behind = true;  // paced: the wait ran out
        }
        if (w.behind && !w.noted) {
            w.noted = true;
            noted = "replay of " + w.name + ": reading the file fell behind the clock; the unit held its last value "
                    "meanwhile";
        }
        v = w.last;
    }
    if (w.how.reports && !lost.empty()) w.how.reports->lost(lost);
    if (w.how.reports && !noted.empty()) w.how.reports->noted(noted);
    return v;
}

}  // namespace velkor::plat
