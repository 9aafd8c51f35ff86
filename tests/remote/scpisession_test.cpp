// A session on its own, with an instrument whose orders finish when the test
// says: replies joined per line and held back behind an order, the bound of
// an order, the status bytes, and a client that never reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "remote/scpisession.h"

namespace velkor::plat::scpi {
namespace {

class Bench : public Instrument {
public:
    std::vector<std::shared_ptr<Job>> started;
    std::shared_ptr<RunSnapshot> snap = std::make_shared<RunSnapshot>();
    Seen seen() override { return {snap, {}, {}}; }
    std::shared_ptr<Job> start(Order o) override {
        started.push_back(std::make_shared<Job>(o));
        return started.back();
    }
    void finish(double value = 0, Error e = {}) {
        started.back()->value = value;
        started.back()->error = e;
        started.back()->done = true;
    }
};

std::string take(Session& s) {
    std::string out = s.output();
    s.output().clear();
    return out;
}

TEST(ScpiSession, ALinesRepliesWaitForItsOrdersAndComeAsOne) {
    Bench b;
    Session s(b);
    s.received("TRIG:LEV 1;*IDN?;:READ?;*OPC?\r\n");
    s.work(0);
    EXPECT_EQ(take(s), "");
    ASSERT_EQ(b.started.size(), 1u);
    EXPECT_EQ(b.started[0]->order.kind, Order::Kind::Level);
    EXPECT_EQ(b.started[0]->order.number, 1);
    b.finish();
    s.work(1);
    EXPECT_EQ(take(s), "") << "READ? is an order too";
    b.finish(0.5);
    s.work(2);
    EXPECT_EQ(take(s), identity() + ";5.000000E-01;1\n");
}

TEST(ScpiSession, AnOrderNotTakenInItsBoundIsAnExecutionError) {
    Bench b;
    Session s(b);
    s.received("READ?\n*IDN?\n");
    s.work(1000);
    EXPECT_TRUE(s.busy());
    EXPECT_EQ(s.next_due_ms(), 1000 + Session::order_bound_ms);
    s.work(1000 + Session::order_bound_ms - 1);
    EXPECT_EQ(take(s), "");
    s.work(1000 + Session::order_bound_ms);
    EXPECT_TRUE(b.started[0]->abandoned);
    EXPECT_EQ(take(s), "9.91E+37\n" + identity() + "\n");
    s.received("SYST:ERR?\n");
    s.work(1000 + Session::order_bound_ms);
    EXPECT_EQ(take(s), "-200,\"Execution error;the program did not take the order within 20 s\"\n");
}

TEST(ScpiSession, StatusBytesFollowTheErrors) {
    Bench b;
    Session s(b);
    struct Step {
        const char* line;
        const char* reply;
    };
    const Step steps[] = {
        {"*STB?", "0"},
        {"FOO;*STB?", ""},          // the error ends the line before *STB?
        {"*STB?", "4"},             // an error queued
        {"*ESE 32;*STB?", "36"},    // and the command error's bit, enabled
        {"*SRE 32;*STB?", "100"},   // and the summary
        {"*ESR?;*ESR?", "32;0"},    // read and cleared
        {"*OPC;*ESR?", "1"},
        {"TRIG:POS 9", ""},
        {"*ESR?", "16"},            // an execution error
        {"*CLS;*STB?;SYST:ERR?", "0;0,\"No error\""},
        {"*ESE?;*SRE?", "32;32"},   // *CLS leaves the masks
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.line);
        s.received(std::string(st.line) + "\n");
        s.work(0);
        std::string want = *st.reply ? std::string(st.reply) + "\n" : "";
        EXPECT_EQ(take(s), want);
    }
}

TEST(ScpiSession, AClientThatNeverReadsOverflows) {
    Bench b;
    Session s(b);
    std::string many;
    for (int i = 0; i < 1000; ++i) many += "SYST:ERR?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?\n";
    for (int i = 0; i < 10 && !s.overflowed(); ++i) {
        if (s.wants_input()) s.received(many);
        s.work(0);
    }
    EXPECT_TRUE(s.overflowed());
    // No more lines are carried out for it: the server drops it.
    size_t out = s.output().size();
    s.received("*IDN?\n");
    s.work(0);
    EXPECT_EQ(s.output().size(), out);
}

}  // namespace
}  // namespace velkor::plat::scpi
