// Bodies set aside and resumed in turn keep what they and the stack that
// resumes them held: their locals, the registers a call keeps, the
// floating-point mode, the fiber that is running, and exceptions thrown and
// caught on either side.
#include "platform/Fiber.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::Fiber;

// Deep enough to run into a second page of the stack many times over.
int depth(int n) {
    volatile char here[512];
    here[0] = char(n);
    return n == 0 ? here[0] : depth(n - 1) + 1;
}

TEST(FiberSwitch, BodiesTakenInTurnKeepTheirLocalsAndTheCallersOwn) {
    constexpr int kSteps = 2000;
    struct Outcome {
        double sum = 0;
        long long product = 1;
        std::string text;
    };
    std::vector<Outcome> outcomes(3);
    std::vector<std::unique_ptr<Fiber>> fibers;
    for (int f = 0; f < 3; ++f)
        fibers.push_back(std::make_unique<Fiber>([f, &outcomes] {
            double sum = 0;
            long long product = 1;
            std::string text;
            for (int i = 0; i < kSteps; ++i) {
                sum += std::sqrt(double(i + f));
                product = (product * (i + f + 3)) % 1000003;
                if (i % 500 == 0) text += std::to_string(f);
                EXPECT_EQ(Fiber::current()->locals().servedWaits, 0);
                Fiber::suspend();
            }
            EXPECT_EQ(depth(300), 300);
            outcomes[std::size_t(f)] = {sum, product, text};
        }));
    // The caller's own values live across every switch, in registers or not.
    double callerSum = 0;
    int resumed = 0;
    while (!fibers[0]->finished() || !fibers[1]->finished() || !fibers[2]->finished()) {
        for (auto& fiber : fibers) {
            if (fiber->finished()) continue;
            fiber->resume();
            EXPECT_EQ(Fiber::current(), nullptr);
            callerSum += 0.5;
            ++resumed;
        }
    }
    EXPECT_EQ(resumed, 3 * (kSteps + 1));
    EXPECT_DOUBLE_EQ(callerSum, 0.5 * resumed);
    for (int f = 0; f < 3; ++f) {
        double sum = 0;
        long long product = 1;
        for (int i = 0; i < kSteps; ++i) {
            sum += std::sqrt(double(i + f));
            product = (product * (i + f + 3)) % 1000003;
        }
        EXPECT_DOUBLE_EQ(outcomes[std::size_t(f)].sum, sum) << "fiber " << f;
        EXPECT_EQ(outcomes[std::size_t(f)].product, product) << "fiber " << f;
        EXPECT_EQ(outcomes[std::size_t(f)].text, std::string(4, char('0' + f))) << "fiber " << f;
    }
}

TEST(FiberSwitch, ABodyResumedFromAnotherGoesBackToIt) {
    std::vector<std::string> trail;
    Fiber* outerSelf = nullptr;
    Fiber inner([&] {
        trail.push_back("inner");
        Fiber::suspend();
        trail.push_back("inner again");
    });
    Fiber outer([&] {
        outerSelf = Fiber::current();
        inner.resume();
        EXPECT_EQ(Fiber::current(), outerSelf);
        trail.push_back("outer");
        Fiber::suspend();
        inner.resume();
        EXPECT_EQ(Fiber::current(), outerSelf);
        trail.push_back("outer again");
    });
    outer.resume();
    EXPECT_EQ(Fiber::current(), nullptr);
    EXPECT_FALSE(outer.finished());
    outer.resume();
    EXPECT_TRUE(outer.finished());
    EXPECT_TRUE(inner.finished());
    EXPECT_EQ(trail, (std::vector<std::string>{"inner", "outer", "inner again", "outer again"}));
    EXPECT_EQ(outerSelf, &outer);
}

TEST(FiberSwitch, ExceptionsStayOnTheirSideOfASwitch) {
    std::string caught;
    Fiber catching([&] {
        try {
            Fiber::suspend();
            throw std::runtime_error("thrown after a switch");
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    });
    Fiber escaping([] {
        Fiber::suspend();
        throw std::logic_error("not caught in the body");
    });
    catching.resume();
    escaping.resume();
    // The caller's own exception, between the bodies' switches.
    try {
        throw std::runtime_error("the caller's");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the caller's");
    }
    catching.resume();
    escaping.resume();  // ends the body; the exception goes no further
    EXPECT_TRUE(catching.finished());
    EXPECT_TRUE(escaping.finished());
    EXPECT_EQ(caught, "thrown after a switch");
}

// Both units' modes: the x87 one fegetround reads, and the SSE one a
// division of doubles runs in.
TEST(FiberSwitch, ABodysRoundingModeIsItsOwn) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    volatile double one = 1, three = 3;
    const double nearestThird = one / three;
    int seenInBody = -1;
    double thirdInBody = 0;
    Fiber body([&] {
        std::fesetround(FE_UPWARD);
        Fiber::suspend();
        seenInBody = std::fegetround();
        thirdInBody = one / three;
        std::fesetround(FE_TONEAREST);
    });
    body.resume();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(one / three, nearestThird);
    body.resume();
    EXPECT_EQ(seenInBody, FE_UPWARD);
    EXPECT_GT(thirdInBody, nearestThird);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace
