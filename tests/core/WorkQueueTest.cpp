/*
 * Checks how a DefaultWorkQueue numbers requests, picks handlers, retries, logs and shuts down,
 * using handler doubles that write down what they were asked. Both doubles can push their tag into
 * one shared order vector, which is how a test sees the call order across handlers. On the
 * fixture's queue, addRequest runs the handlers and delivers the response before it returns, so
 * results are checked right after the call. QueueingWorkQueue splits that path into queueing,
 * _processNextRequest and processResponses, so the state between the steps can be examined. The
 * fixture starts capturing log lines afresh after startup, which lets tests compare exact
 * messages.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ZorvDefaultWorkQueue.h"
#include "ZorvLogManager.h"
#include "ZorvRoot.h"
#include "ZorvTestSupport.h"
#include "ZorvTimer.h"

using namespace Zorv;
using ZorvTest::CapturingLogListener;
typedef WorkQueue::Request Request;
typedef WorkQueue::Response Response;

namespace {

/// Answers requests as told and records which IDs it was asked for, in a shared call order.
class TestRequestHandler : public WorkQueue::RequestHandler {
public:
    // SUCCEED and FAIL both produce a response, which ends the walk over the handlers; FAIL marks
    // it unsuccessful, so the queue may retry. NONE returns null, and the next handler is asked.
    enum Answer { SUCCEED, FAIL, NONE };
    // The tag pointer is kept, not copied, so the text must outlive the handler; the tests pass
    // string literals. With a null order, calls are recorded in ids alone.
    TestRequestHandler(const char* tag, std::vector<String>* order, Answer answer = SUCCEED)
        : mTag(tag), mOrder(order), mAnswer(answer) {}

    // The ID is stored first, so in the lines below ids.size() is the number of the current call,
    // counted from 1. onHandle runs before the answer is chosen and may change the queue's handler
    // list.
    Response* handleRequest(const Request* request, const WorkQueue* queue) override {
        ids.push_back(request->getID());
        if (mOrder) mOrder->push_back(mTag);
        if (onHandle) onHandle(queue);
        // Clamping the call number makes the last answer repeat: with two answers, calls 1, 2 and
        // 3 use indices 0, 1 and 1.
        Answer answer = answers.empty() ? mAnswer : answers[std::min(ids.size(), answers.size()) - 1];
        if (answer == NONE) return nullptr;
        // The handler keeps no pointer to the response, so freeing it is up to the caller. The
        // call number in the failure message tells a test which attempt a delivered response came
        // from.
        return new Response(request, answer == SUCCEED, Any(String(mTag) + " answered"),
                            answer == SUCCEED ? "" : "failed " + std::to_string(ids.size()));
    }

    std::vector<WorkQueue::RequestID> ids;
    /// Per-call answers (the last one repeats); empty means the constructor's answer.
    std::vector<Answer> answers;
    std::function<void(const WorkQueue*)> onHandle;

private:
    const char* mTag;
    std::vector<String>* mOrder;
    Answer mAnswer;
};

/// Records every response it receives.
class TestResponseHandler : public WorkQueue::ResponseHandler {
public:
    TestResponseHandler(const char* tag, std::vector<String>* order) : mTag(tag), mOrder(order) {}

    void handleResponse(const Response* response, const WorkQueue*) override {
        if (mOrder) mOrder->push_back(mTag);
        ids.push_back(response->getRequest()->getID());
        successes.push_back(response->succeeded());
        messages.push_back(response->getMessages());
        // getPtr gives null when the data is not a String. A placeholder is stored then, so data
        // keeps the same length and indices as ids, successes and messages.
        const String* text = response->getData().getPtr<String>();
        data.push_back(text ? *text : "<empty>");
        // This has to stay the last statement: the callback may delete this handler, after which
        // no member may be touched.
        if (onHandle) onHandle(this);
    }

    std::vector<WorkQueue::RequestID> ids;
    std::vector<bool> successes;
    std::vector<String> messages;
    std::vector<String> data;
    std::function<void(TestResponseHandler*)> onHandle;

private:
    const char* mTag;
    std::vector<String>* mOrder;
};

/// Lets tests queue a request the way a threaded variant would, to drive the asynchronous path.
class QueueingWorkQueue : public DefaultWorkQueue {
public:
    using DefaultWorkQueue::DefaultWorkQueue;
    // Pushes straight into the base class's queue without handling anything, and draws the ID from
    // the same counter as addRequest, so the first request gets ID 1. A test must call
    // _processNextRequest itself to have it handled.
    void queueRequest(uint16 channel, uint16 type, const Any& data) {
        mRequestQueue.push_back(new Request(channel, type, data, 0, ++mRequestCount));
    }
    // Responses that were produced but not yet handed to the response handlers.
    size_t queuedResponses() const { return mResponseQueue.size(); }
};

// GoogleTest builds a new fixture for each test, so request IDs begin at 1 again and no handlers
// are carried over.
class WorkQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log* log = logManager.createLog("WorkQueueTest.log", true, false, true);
        // The trace lines of a request have level MESSAGE_TRIVIAL, so the log needs its most
        // talkative setting for the listener to get them.
        log->setLogDetail(LL_BOREME);
        log->addListener(&logged);
        queue.startup();
        // Starting the queue logs a line of its own. Dropping it here lets tests compare the whole
        // list of captured messages.
        logged.entries.clear();
    }
    // The listener is destroyed before logManager, since it is declared after it, so it must be
    // detached while both still exist.
    void TearDown() override { logManager.getDefaultLog()->removeListener(&logged); }

    // Returns just the texts, in the order they were logged, so a test can compare them with a
    // plain list; levels are checked separately.
    std::vector<String> messages() const {
        std::vector<String> out;
        for (const auto& e : logged.entries) out.push_back(e.message);
        return out;
    }

    // Members are destroyed in reverse order: queue goes first, while the log manager it writes to
    // is still alive. Keep logManager at the top.
    LogManager logManager;
    CapturingLogListener logged;
    std::vector<String> order;
    DefaultWorkQueue queue{"Test"};
};

} // namespace

TEST_F(WorkQueueTest, IdsStartAtOneAndIncreaseAcrossChannels) {
    TestRequestHandler handler("h", nullptr);
    TestResponseHandler responses("r", nullptr);
    queue.addRequestHandler(1, &handler);
    queue.addResponseHandler(1, &responses);

    EXPECT_EQ(queue.addRequest(1, 7, Any(String("x"))), 1u);
    EXPECT_EQ(queue.addRequest(0, 7, Any()), 2u); // no handler on channel 0
    EXPECT_EQ(queue.addRequest(1, 7, Any()), 3u);

    // The unhandled request used up ID 2, so channel 1 sees a gap: the counter belongs to the
    // queue, not to the channel.
    EXPECT_EQ(handler.ids, (std::vector<WorkQueue::RequestID>{1, 3}));
    // Delivered before addRequest returned, with the handler's data.
    EXPECT_EQ(responses.ids, (std::vector<WorkQueue::RequestID>{1, 3}));
    EXPECT_EQ(responses.data[0], "h answered");
    EXPECT_TRUE(logged.contains("DefaultWorkQueueBase('Test') warning: no handler processed request 2, channel 0, type 7"));
}

TEST_F(WorkQueueTest, LastAddedRequestHandlerIsAskedFirstAndTheFirstAnswerEndsTheWalk) {
    TestRequestHandler first("first", &order);
    TestRequestHandler last("last", &order, TestRequestHandler::NONE);
    TestResponseHandler responses("r", nullptr);
    queue.addRequestHandler(3, &first);
    queue.addRequestHandler(3, &last);
    queue.addRequestHandler(3, &first); // already there: stays one entry
    queue.addResponseHandler(3, &responses);

    // last returns null, so the walk goes on to first. Had adding first again moved it to the
    // front, it would have answered at once and last would not appear in order.
    queue.addRequest(3, 1, Any());
    EXPECT_EQ(order, (std::vector<String>{"last", "first"}));
    EXPECT_EQ(responses.data, (std::vector<String>{"first answered"}));

    order.clear();
    // last has been called once, so its next call takes index min(2, 1) - 1 = 0, and this answer
    // replaces the constructor's NONE. first is still registered but is no longer reached.
    last.answers = {TestRequestHandler::SUCCEED};
    queue.addRequest(3, 1, Any());
    EXPECT_EQ(order, (std::vector<String>{"last"}));

    order.clear();
    queue.removeRequestHandler(3, &last);
    queue.removeRequestHandler(3, &last); // absent: nothing
    queue.addRequest(3, 1, Any());
    EXPECT_EQ(order, (std::vector<String>{"first"}));
}

TEST_F(WorkQueueTest, EveryResponseHandlerReceivesTheResponseLaterAddedFirst) {
    TestRequestHandler handler("h", nullptr);
    TestResponseHandler early("early", &order), late("late", &order), otherChannel("other", &order);
    queue.addRequestHandler(2, &handler);
    queue.addResponseHandler(2, &early);
    queue.addResponseHandler(2, &late);
    queue.addResponseHandler(2, &early); // already there
    // Listens on a channel that gets no request here, so its tag must stay out of order.
    queue.addResponseHandler(5, &otherChannel);

    queue.addRequest(2, 0, Any());
    // Unlike request handlers, the first response handler does not end the walk. early appears
    // once and keeps its place although it was added twice.
    EXPECT_EQ(order, (std::vector<String>{"late", "early"}));

    order.clear();
    queue.removeResponseHandler(2, &late);
    queue.addRequest(2, 0, Any());
    EXPECT_EQ(order, (std::vector<String>{"early"}));
}

TEST_F(WorkQueueTest, RetriesReuseTheIdAndOnlyTheLastOutcomeIsDelivered) {
    TestRequestHandler handler("h", nullptr, TestRequestHandler::FAIL);
    TestResponseHandler responses("r", nullptr);
    queue.addRequestHandler(4, &handler);
    queue.addResponseHandler(4, &responses);

    // Two retries allow three attempts in all. Each one fails, so the handler sees the same ID
    // three times while the response handler is called once.
    WorkQueue::RequestID id = queue.addRequest(4, 9, Any(), 2);
    EXPECT_EQ(handler.ids, (std::vector<WorkQueue::RequestID>{id, id, id}));
    ASSERT_EQ(responses.ids, (std::vector<WorkQueue::RequestID>{id}));
    EXPECT_FALSE(responses.successes[0]);
    // The number is the handler's call count, so this is the response of the third attempt and not
    // of an earlier one.
    EXPECT_EQ(responses.messages[0], "failed 3");
    EXPECT_TRUE(logged.contains("DefaultWorkQueueBase('Test') - REQUEUED(thread:main): ID=1 channel=4 requestType=9"));

    // A retry that succeeds ends the retries.
    TestRequestHandler flaky("flaky", nullptr);
    flaky.answers = {TestRequestHandler::FAIL, TestRequestHandler::SUCCEED};
    queue.removeRequestHandler(4, &handler);
    queue.addRequestHandler(4, &flaky);
    id = queue.addRequest(4, 9, Any(), 5);
    // Five retries were allowed, but the second attempt succeeded and the other four were not
    // used.
    EXPECT_EQ(flaky.ids.size(), 2u);
    EXPECT_EQ(responses.ids.back(), id);
    EXPECT_TRUE(responses.successes.back());
}

TEST_F(WorkQueueTest, GetChannelNumbersNamesInOrderOfFirstUse) {
    // Numbers are handed out from 0, and asking for a known name returns its number without using
    // a new one: the third name gets 2 although it is the fourth call.
    EXPECT_EQ(queue.getChannel("Zorv/ResourceBGQ"), 0);
    EXPECT_EQ(queue.getChannel("b"), 1);
    EXPECT_EQ(queue.getChannel("Zorv/ResourceBGQ"), 0);
    EXPECT_EQ(queue.getChannel("a"), 2);
}

TEST_F(WorkQueueTest, RejectedRequestsGetIdZeroAndLeaveNoTrace) {
    TestRequestHandler handler("h", nullptr);
    queue.addRequestHandler(0, &handler);
    EXPECT_EQ(queue.addRequest(0, 0, Any()), 1u);

    queue.setRequestsAccepted(false);
    // Cleared just before the call, so the check below concerns the rejected request alone: it is
    // turned away without a log line.
    logged.entries.clear();
    EXPECT_EQ(queue.addRequest(0, 0, Any()), 0u);
    EXPECT_TRUE(logged.entries.empty());
    queue.setRequestsAccepted(true);

    queue.shutdown();
    EXPECT_TRUE(queue.isShuttingDown());
    logged.entries.clear();
    // A stopped queue answers like one that does not accept requests: ID 0, no message, and the
    // handler is not called.
    EXPECT_EQ(queue.addRequest(0, 0, Any()), 0u);
    EXPECT_TRUE(logged.entries.empty());
    EXPECT_EQ(handler.ids.size(), 1u);

    // A restart accepts again; the rejected requests used no ID.
    queue.startup(false);
    EXPECT_FALSE(queue.isShuttingDown());
    // The first request had ID 1, so 2 shows that neither the two rejections nor the shutdown
    // touched the counter.
    EXPECT_EQ(queue.addRequest(0, 0, Any()), 2u);
}

TEST_F(WorkQueueTest, HandlersMayRemoveAndDeleteHandlersWhileTheyAreCalled) {
    TestRequestHandler handler("h", nullptr);
    queue.addRequestHandler(1, &handler);

    // Walk order: selfRemover, victimRemover, victim, survivor.
    TestResponseHandler survivor("survivor", &order);
    // victim and selfRemover live on the heap because callbacks delete them during the delivery;
    // the other two stay valid until the test ends.
    auto* victim = new TestResponseHandler("victim", &order);
    TestResponseHandler victimRemover("victimRemover", &order);
    auto* selfRemover = new TestResponseHandler("selfRemover", &order);
    queue.addResponseHandler(1, &survivor);
    queue.addResponseHandler(1, victim);
    queue.addResponseHandler(1, &victimRemover);
    queue.addResponseHandler(1, selfRemover);
    // Removal comes before the delete, so the queue does not keep a pointer to a dead handler. The
    // delete also destroys this lambda, which is stored in the handler, so nothing may follow it.
    selfRemover->onHandle = [this](TestResponseHandler* self) {
        queue.removeResponseHandler(1, self);
        delete self;
    };
    // Removes a handler whose turn is still to come in the same walk. Clearing the pointer,
    // captured by reference, keeps a later call from deleting it twice.
    victimRemover.onHandle = [this, &victim](TestResponseHandler*) {
        queue.removeResponseHandler(1, victim);
        delete victim;
        victim = nullptr;
    };

    queue.addRequest(1, 0, Any());
    // victim is missing because it was gone before its turn, and survivor shows that the walk
    // carries on after both removals.
    EXPECT_EQ(order, (std::vector<String>{"selfRemover", "victimRemover", "survivor"}));

    // A request handler removed by the one asked before it is not asked.
    TestRequestHandler later("later", &order, TestRequestHandler::NONE);
    // Added last, so it is asked before handler; its NONE answer lets the walk go on after the
    // removal.
    queue.addRequestHandler(1, &later);
    later.onHandle = [this, &handler](const WorkQueue*) { queue.removeRequestHandler(1, &handler); };
    order.clear();
    queue.addRequest(1, 0, Any());
    EXPECT_EQ(order, (std::vector<String>{"later"}));
}

TEST_F(WorkQueueTest, TrivialLogLinesTraceOneRequest) {
    TestRequestHandler handler("h", nullptr);
    TestResponseHandler responses("r", nullptr);
    queue.addRequestHandler(6, &handler);
    queue.addResponseHandler(6, &responses);
    // A failed answer is still an answer: the trace below says processed=1 together with
    // success=0. No retries were asked for, so there is no REQUEUED line.
    handler.answers = {TestRequestHandler::FAIL};
    queue.addRequest(6, 2, Any());

    const String prefix = "DefaultWorkQueueBase('Test') - ";
    // Comparing the full list also fixes the order: the response lines follow the end of the
    // request, all within the one addRequest call.
    EXPECT_EQ(messages(),
              (std::vector<String>{
                  prefix + "QUEUED(thread:main): ID=1 channel=6 requestType=2",
                  prefix + "PROCESS_REQUEST_START(main): ID=1 channel=6 requestType=2",
                  prefix + "PROCESS_REQUEST_END(main): ID=1 channel=6 requestType=2 processed=1",
                  prefix + "PROCESS_RESPONSE_START(thread:main): ID=1 success=0 messages=[failed 1] channel=6 "
                           "requestType=2",
                  prefix + "PROCESS_RESPONSE_END(thread:main): ID=1 success=0 messages=[failed 1] channel=6 "
                           "requestType=2",
              }));
    for (const auto& e : logged.entries) EXPECT_EQ(e.level, MESSAGE_TRIVIAL) << e.message;

    logged.entries.clear();
    queue.startup(false); // running: nothing
    queue.shutdown();
    queue.shutdown(); // not running: nothing
    queue.startup(true);
    // Four calls, two messages: the startup of a running queue and the second shutdown leave no
    // line.
    EXPECT_EQ(messages(), (std::vector<String>{"DefaultWorkQueue('Test') shutting down on thread main.",
                                               "DefaultWorkQueue('Test') initialising on thread main."}));
    EXPECT_EQ(logged.entries[0].level, MESSAGE_NORMAL);
}

TEST_F(WorkQueueTest, QueuedResponsesAreDeliveredByProcessResponses) {
    // This queue is never started; the test calls the processing steps directly on its own thread.
    QueueingWorkQueue async("Async");
    TestRequestHandler handler("h", nullptr);
    TestResponseHandler responses("r", nullptr);
    async.addRequestHandler(1, &handler);
    async.addResponseHandler(1, &responses);
    for (int i = 0; i < 3; ++i) async.queueRequest(1, 0, Any());
    for (int i = 0; i < 3; ++i) async._processNextRequest();
    async._processNextRequest(); // empty queue: nothing
    ASSERT_EQ(handler.ids.size(), 3u);
    // _processNextRequest parks the response instead of delivering it, so the handler has run
    // three times and the response handler not yet.
    EXPECT_EQ(async.queuedResponses(), 3u);
    EXPECT_TRUE(responses.ids.empty());

    // An aborted response loses its data and is skipped by the default canHandleResponse.
    async.abortRequest(2);
    async.setResponseProcessingTimeLimit(1);
    async.processResponses(); // no Root, so no clock: everything goes
    EXPECT_EQ(responses.ids, (std::vector<WorkQueue::RequestID>{1, 3}));
    // The aborted response reached no handler but has left the queue like the others.
    EXPECT_EQ(async.queuedResponses(), 0u);

    // Whatever is still queued at destruction is freed (checked by the leak sanitizer).
    async.queueRequest(1, 0, Any());
    async.queueRequest(1, 0, Any());
    // Turns one of the two requests into a response, so one of each kind is left when async is
    // destroyed.
    async._processNextRequest();
}

TEST_F(WorkQueueTest, ProcessResponsesStopsOnceTheTimeLimitIsExceeded) {
    // Root provides the timer that the time limit is measured with. Declared before async, it
    // outlives it.
    Root root("", "");
    Timer* timer = root.getTimer();
    ASSERT_NE(timer, nullptr);

    QueueingWorkQueue async("Async");
    TestRequestHandler handler("h", nullptr);
    TestResponseHandler responses("r", nullptr);
    async.addRequestHandler(1, &handler);
    async.addResponseHandler(1, &responses);
    // Each delivery lasts until the clock has moved past the limit.
    responses.onHandle = [timer](TestResponseHandler*) {
        // Unsigned subtraction gives the right elapsed time even if the millisecond counter wraps.
        // The loop ends once at least 3 ms have passed, well over the limit of 1 set below.
        const uint32 start = timer->getMilliseconds();
        while (timer->getMilliseconds() - start <= 2) {
        }
    };
    for (int i = 0; i < 3; ++i) async.queueRequest(1, 0, Any());
    for (int i = 0; i < 3; ++i) async._processNextRequest();

    async.setResponseProcessingTimeLimit(1);
    async.processResponses();
    // The limit stops further deliveries but does not interrupt one: the first response goes out,
    // the time is then used up, and two stay queued for a later call.
    EXPECT_EQ(responses.ids.size(), 1u);
    EXPECT_EQ(async.queuedResponses(), 2u);

    // Zero means no limit: both remaining responses go out in one call although each takes longer
    // than the earlier limit.
    async.setResponseProcessingTimeLimit(0);
    async.processResponses();
    EXPECT_EQ(responses.ids.size(), 3u);
}
