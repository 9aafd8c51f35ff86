// The terminal presenter: the PC's text screen (or its graphics screen as a
// picture) in the real terminal through ncurses, and the terminal's keys as
// PC key words. ncurses does the output diffing, so only changed cells go
// out; the keys are decoded here from the raw bytes, so a lone Esc is told
// from a sequence at once.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc.h"
#include "presenter.h"
#include "services/run/run.h"
#include "services/run/statusline.h"
#include "term/keydecode.h"
#include "term/picture.h"
#include "term/termcaps.h"
#include "term/terminal.h"

namespace velkor::plat {
namespace {

// A sequence cut across two reads arrives within this time, or never.
constexpr int burst_ms = 5;
// How long one blocking wait sleeps before it looks for signals again.
constexpr int wait_slice_ms = 50;

class TerminalPresenter : public Presenter {
public:
    explicit TerminalPresenter(bool utf8) : utf8_(utf8) {}
    ~TerminalPresenter() override { finish(); }

    bool start(std::string& error);
    void present(const Pc& pc, const Run& run) override;
    void pump(Pc& pc, const Run& run, bool wait) override;
    void finish() override;
    bool status_on_text() const override { return lines_ > TextScreen::rows; }
    std::vector<std::string> cut() const override;

private:
    void check_size();
    void draw_text(const Pc& pc, const Run& run);
    void draw_picture(const Pc& pc, const Run& run);
    void draw_status(const Pc& pc, const Run& run, int row);
    void keep_rows(const TextScreen& t);
    // Remembers the notes the status line could not show whole.
    void keep_cut(const Run& run, const std::string& shown);
    // Reads what the terminal sent within the time: the bytes read (0 for
    // none), or -1 at end of input.
    int read_bytes(int timeout_ms);

    bool utf8_;
    bool active_ = false;
    SCREEN* screen_ = nullptr;
    KeyDecoder decoder_;
    // What was last drawn, to skip identical presents.
    ScreenWatch watch_;
    int lines_ = 0, cols_ = 0;
    // The text screen as last shown, left on the terminal when we end, as
    // the PC's screen stayed when the program ended.
    std::vector<std::string> left_rows_;
    // Notes shortened on the status line, for the end of the run to say whole.
    std::vector<std::string> cut_;
    // The smallest the terminal was while it showed the text screen cut.
    int cut_lines_ = 0, cut_cols_ = 0;
};

std::vector<std::string> TerminalPresenter::cut() const {
    std::vector<std::string> out = cut_;
    if (cut_lines_ > 0)
        out.push_back("the terminal was " + std::to_string(cut_cols_) + " x " + std::to_string(cut_lines_) +
                      ", smaller than the PC's 80 x 25 screen, so the screen was shown cut: make it 80 x 25 or "
                      "larger (80 x 26 shows the status line too)");
    return out;
}

// The PC had no flow control: Ctrl+S and Ctrl+Q are keys, not a pause of the
// output. endwin puts back the terminal's own setting.
void no_flow_control() {
    termios t{};
    if (tcgetattr(STDOUT_FILENO, &t) != 0) return;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF);
    tcsetattr(STDOUT_FILENO, TCSANOW, &t);
    def_prog_mode();  // so that ncurses keeps it on a resume after Ctrl+Z
}

bool TerminalPresenter::start(std::string& error) {
    const std::string term = getenv("TERM") ? getenv("TERM") : "";
    if (!can_address_cursor()) {
        error = "the terminal (TERM=" + term + ") cannot move the cursor: run velkor in one that can (an xterm, "
                "the Linux console) or use --display window";
        return false;
    }
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_ && term.empty()) {
        error = "cannot set up the terminal: TERM is not set; set it to the terminal's type (TERM=xterm, "
                "TERM=linux on the console) or use --display window or --display none";
        return false;
    }
    if (!screen_) {
        error = "cannot set up the terminal (TERM=" + term + "): the system knows no terminal of that type; set "
                "TERM to one it knows (xterm, linux; infocmp lists it) or use --display window or --display none";
        return false;
    }
    set_term(screen_);
    active_ = true;
    cbreak();  // Ctrl+C stays a signal, as Ctrl+Break ended the DOS program
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    no_flow_control();
    lines_ = LINES;
    cols_ = COLS;
    return true;
}

void TerminalPresenter::finish() {
    if (!active_) return;
    active_ = false;
    endwin();
    if (screen_) delscreen(screen_);
    screen_ = nullptr;
    for (const std::string& row : left_rows_) std::printf("%s\n", row.c_str());
    std::fflush(stdout);
}

void TerminalPresenter::check_size() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != lines_ || ws.ws_col != cols_)) {
        resize_term(ws.ws_row, ws.ws_col);
        lines_ = ws.ws_row;
        cols_ = ws.ws_col;
        watch_.forget();
        clear();
    }
}

void TerminalPresenter::draw_status(const Pc& pc, const Run& run, int row) {
    if (row >= lines_) return;
    std::string s = status_line(pc, run, " velkor | ", " | ", size_t(cols_), true);
    keep_cut(run, s);
    attron(A_REVERSE);
    mvaddnstr(row, 0, s.c_str(), cols_);
    attroff(A_REVERSE);
}

void TerminalPresenter::keep_cut(const Run& run, const std::string& shown) {
    // The report says its losses and notices at the end anyway, and what was
    // only shown for a while is not worth saying again.
    for (const std::string* text : {&run.status.protocol, &run.report.note()}) {
        if (text->empty() || shown.find(*text) != std::string::npos) continue;
        if (std::find(cut_.begin(), cut_.end(), *text) == cut_.end()) cut_.push_back(*text);
    }
}

void TerminalPresenter::keep_rows(const TextScreen& t) {
    // The rows above the cursor, and any text below it.
    int keep = t.cursor_row();
    for (int r = keep; r < TextScreen::rows; ++r)
        if (t.row(r).find_first_not_of(' ') != std::string::npos) keep = r + 1;
    left_rows_.clear();
    for (int r = 0; r < keep; ++r) {
        std::string line = t.row(r);
        line.erase(line.find_last_not_of(' ') + 1);
        left_rows_.push_back(line);
    }
}

void TerminalPresenter::draw_text(const Pc& pc, const Run& run) {
    const TextScreen& t = pc.text;
    int rows = std::min(lines_, TextScreen::rows);
    int cols = std::min(cols_, TextScreen::cols);
    // No room to say it now: said on leaving.
    if (lines_ < TextScreen::rows || cols_ < TextScreen::cols) {
        cut_lines_ = cut_lines_ ? std::min(cut_lines_, lines_) : lines_;
        cut_cols_ = cut_cols_ ? std::min(cut_cols_, cols_) : cols_;
    }
    for (int r = 0; r < rows; ++r) {
        std::string line = t.row(r);
        mvaddnstr(r, 0, line.c_str(), cols);
        if (cols_ > cols) clrtoeol();
    }
    for (int r = rows; r < lines_; ++r) {
        move(r, 0);
        clrtoeol();
    }
    // Below the PC's screen, where there is room, say what this is.
    if (lines_ > TextScreen::rows) draw_status(pc, run, lines_ - 1);
    int cr = t.cursor_row(), cc = t.cursor_col();
    keep_rows(t);
    if (cr < rows && cc < cols) {
        curs_set(1);
        move(cr, cc);
    } else {
        curs_set(0);
    }
}

void TerminalPresenter::draw_picture(const Pc& pc, const Run& run) {
    // The last row is the status line; the picture takes the rest.
    int rows = std::max(1, lines_ - 1);
    Picture pic = render_picture(pc.fb, cols_, rows, utf8_);
    for (int r = 0; r < pic.rows && r < lines_; ++r) {
        move(r, 0);
        for (int c = 0; c < pic.cols && c < cols_; ++c) addstr(pic.cell(r, c).c_str());
        if (pic.cols < cols_) clrtoeol();
    }
    for (int r = pic.rows; r < lines_ - 1; ++r) {
        move(r, 0);
        clrtoeol();
    }
    draw_status(pc, run, lines_ - 1);
    curs_set(0);
}

void TerminalPresenter::present(const Pc& pc, const Run& run) {
    if (!active_) return;
    check_size();
    if (!watch_.changed(pc, run)) return;
    if (watch_.switched()) clear();
    if (watch_.graphics()) {
        left_rows_.clear();
        draw_picture(pc, run);
    } else {
        draw_text(pc, run);
    }
    refresh();
}

int TerminalPresenter::read_bytes(int timeout_ms) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return 0;
    uint8_t bytes[256];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return -1;
    if (n < 0) return 0;
    decoder_.feed(bytes, size_t(n));
    return int(n);
}

void TerminalPresenter::pump(Pc& pc, const Run& run, bool wait) {
    bool got = false;
    for (;;) {
        poll_stop();
        // End of input: the terminal went away, so end as a hang-up does.
        if (read_bytes(wait && !got ? wait_slice_ms : 0) < 0) request_stop(SIGHUP);
        // A sequence cut at the end of a read: its rest follows at once, in
        // as many reads as a paste takes. Only a pause ends it.
        while (decoder_.incomplete()) {
            int n = read_bytes(burst_ms);
            if (n < 0) request_stop(SIGHUP);
            if (n <= 0) break;
        }
        poll_stop();
        if (decoder_.incomplete()) decoder_.end_of_burst();
        while (decoder_.has_key()) {
            pc.keys.push(decoder_.take());
            got = true;
        }
        if (!wait || got) return;
        // The wait is time passing for the PC too: a note may fade meanwhile,
        // or the window may have been resized.
        pc.clock.waited();
        present(pc, run);
    }
}

}  // namespace

std::unique_ptr<Presenter> make_terminal_presenter(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output must be a terminal (see --help)";
        return nullptr;
    }
    // The character set only: numbers shown, typed and written keep the C
    // conventions whatever the user's locale (no decimal comma).
    std::setlocale(LC_CTYPE, "");
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    auto t = std::make_unique<TerminalPresenter>(utf8);
    if (!t->start(error)) return nullptr;
    return t;
}

}  // namespace velkor::plat
