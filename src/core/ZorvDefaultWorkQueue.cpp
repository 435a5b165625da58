#include "ZorvDefaultWorkQueue.h"

#include <algorithm>

#include "ZorvLogManager.h"
#include "ZorvRoot.h"
#include "ZorvTimer.h"

namespace Zorv {

namespace {

// There are no worker threads: everything runs on the application's thread.
const char* const kThreadName = "main";

/// Whether a trivial message would reach the default log; spares building text nobody reads.
bool trivialLogging() {
    LogManager* lm = LogManager::getSingletonPtr();
    if (!lm) return false;
    Log* log = lm->getDefaultLog();
    return log && log->passes(MESSAGE_TRIVIAL);
}

void logLine(const String& message, LogMessageLevel level) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(message, level);
}

String requestFields(WorkQueue::RequestID id, uint16 channel, uint16 type) {
    return "ID=" + std::to_string(id) + " channel=" + std::to_string(channel) +
           " requestType=" + std::to_string(type);
}

/// Takes a request out of the in-progress list however its processing ends.
class InProgressGuard {
public:
    InProgressGuard(std::deque<WorkQueue::Request*>& list, const WorkQueue::Request* request)
        : mList(list), mRequest(request) {}
    ~InProgressGuard() { release(); }
    void release() {
        auto it = std::find(mList.begin(), mList.end(), mRequest);
        if (it != mList.end()) mList.erase(it);
    }

private:
    std::deque<WorkQueue::Request*>& mList;
    const WorkQueue::Request* mRequest;
};

} // namespace

// ---------------------------------------------------------------------------------------------

void DefaultWorkQueueBase::WorkerFunc::operator()() { mQueue->_threadMain(); }

DefaultWorkQueueBase::DefaultWorkQueueBase(const String& name) : mName(name) {}

DefaultWorkQueueBase::~DefaultWorkQueueBase() {
    for (Request* r : mRequestQueue) delete r;
    mRequestQueue.clear();
    for (Response* r : mResponseQueue) delete r;
    mResponseQueue.clear();
}

size_t DefaultWorkQueueBase::getWorkerThreadCount() const { return mWorkerThreadCount; }

void DefaultWorkQueueBase::setWorkerThreadCount(size_t count) { mWorkerThreadCount = count; }

bool DefaultWorkQueueBase::getWorkersCanAccessRenderSystem() const { return mWorkerRenderSystemAccess; }

void DefaultWorkQueueBase::setWorkersCanAccessRenderSystem(bool access) { mWorkerRenderSystemAccess = access; }

void DefaultWorkQueueBase::addRequestHandler(uint16 channel, RequestHandler* handler) {
    RequestHandlerList& list = mRequestHandlers[channel];
    for (const RequestHandlerHolderPtr& holder : list)
        if (holder->getHandler() == handler) return;
    list.push_back(std::make_shared<RequestHandlerHolder>(handler));
}

void DefaultWorkQueueBase::removeRequestHandler(uint16 channel, RequestHandler* handler) {
    auto it = mRequestHandlers.find(channel);
    if (it == mRequestHandlers.end()) return;
    RequestHandlerList& list = it->second;
    for (auto h = list.begin(); h != list.end(); ++h) {
        if ((*h)->getHandler() == handler) {
            // A walk in progress holds the same holder and will now skip it.
            (*h)->disconnectHandler();
            list.erase(h);
            return;
        }
    }
}

void DefaultWorkQueueBase::addResponseHandler(uint16 channel, ResponseHandler* handler) {
    ResponseHandlerList& list = mResponseHandlers[channel];
    if (std::find(list.begin(), list.end(), handler) == list.end()) list.push_back(handler);
}

void DefaultWorkQueueBase::removeResponseHandler(uint16 channel, ResponseHandler* handler) {
    auto it = mResponseHandlers.find(channel);
    if (it == mResponseHandlers.end()) return;
    auto h = std::find(it->second.begin(), it->second.end(), handler);
    if (h != it->second.end()) it->second.erase(h);
}

WorkQueue::RequestID DefaultWorkQueueBase::addRequest(uint16 channel, uint16 requestType, const Any& data,
                                                      uint8 retryCount, bool /*forceSynchronous*/) {
    if (!mAcceptRequests || mShuttingDown) return 0;
    RequestID rid = ++mRequestCount;
    std::unique_ptr<Request> request(new Request(channel, requestType, data, retryCount, rid));
    if (trivialLogging())
        logLine("DefaultWorkQueueBase('" + mName + "') - QUEUED(thread:" + kThreadName +
                    "): " + requestFields(rid, channel, requestType),
                MESSAGE_TRIVIAL);
    // Without worker threads every request is processed here, so its response is delivered
    // before the caller gets the ID back.
    processRequestResponse(request.release(), true);
    return rid;
}

void DefaultWorkQueueBase::addRequestWithRID(RequestID rid, uint16 channel, uint16 requestType, const Any& data,
                                             uint8 retryCount) {
    if (mShuttingDown) return;
    std::unique_ptr<Request> request(new Request(channel, requestType, data, retryCount, rid));
    if (trivialLogging())
        logLine("DefaultWorkQueueBase('" + mName + "') - REQUEUED(thread:" + kThreadName +
                    "): " + requestFields(rid, channel, requestType),
                MESSAGE_TRIVIAL);
    processRequestResponse(request.release(), true);
}

void DefaultWorkQueueBase::processRequestResponse(Request* r, bool synchronous) {
    std::unique_ptr<Request> request(r);
    InProgressGuard inProgress(mProcessQueue, r);

    std::unique_ptr<Response> response(processRequest(r));
    inProgress.release();
    // A response normally answers the very request it was given and then owns it; one built
    // around some other request leaves this one with us, to be freed here.
    if (response && response->getRequest() == r) request.release();

    if (!response) {
        logLine("DefaultWorkQueueBase('" + mName + "') warning: no handler processed request " +
                    std::to_string(r->getID()) + ", channel " + std::to_string(r->getChannel()) + ", type " +
                    std::to_string(r->getType()),
                MESSAGE_NORMAL);
        return;
    }

    if (!response->succeeded() && r->getRetryCount() > 0) {
        // Only the last failure reaches the response handlers; this one is dropped with
        // its request once the retry has run.
        addRequestWithRID(r->getID(), r->getChannel(), r->getType(), r->getData(),
                          static_cast<uint8>(r->getRetryCount() - 1));
        return;
    }

    if (synchronous) {
        processResponse(response.get());
    } else {
        if (response->getRequest()->getAborted()) response->abortRequest();
        mResponseQueue.push_back(response.get());
        response.release();
    }
}

WorkQueue::Response* DefaultWorkQueueBase::processRequest(Request* request) {
    // A copy, so that handlers added or removed by a handler take effect for the next request;
    // the holders are shared, so a handler removed during this walk is skipped.
    RequestHandlerList handlers;
    auto it = mRequestHandlers.find(request->getChannel());
    if (it != mRequestHandlers.end()) handlers = it->second;

    auto describe = [&](const char* phase) {
        return "DefaultWorkQueueBase('" + mName + "') - " + phase + "(" + kThreadName +
               "): " + requestFields(request->getID(), request->getChannel(), request->getType());
    };
    if (trivialLogging()) logLine(describe("PROCESS_REQUEST_START"), MESSAGE_TRIVIAL);

    Response* response = nullptr;
    for (auto h = handlers.rbegin(); h != handlers.rend() && !response; ++h) {
        RequestHandler* handler = (*h)->getHandler();
        if (!handler || !handler->canHandleRequest(request, this)) continue;
        // canHandleRequest may have unregistered the handler.
        if (!(*h)->getHandler()) continue;
        response = handler->handleRequest(request, this);
    }

    if (trivialLogging())
        logLine(describe("PROCESS_REQUEST_END") + " processed=" + (response ? "1" : "0"), MESSAGE_TRIVIAL);
    return response;
}

void DefaultWorkQueueBase::processResponse(Response* response) {
    const Request* request = response->getRequest();
    const uint16 channel = request->getChannel();
    auto describe = [&](const char* phase) {
        return "DefaultWorkQueueBase('" + mName + "') - " + phase + "(thread:" + kThreadName +
               "): ID=" + std::to_string(request->getID()) + " success=" + (response->succeeded() ? "1" : "0") +
               " messages=[" + response->getMessages() + "] channel=" + std::to_string(channel) +
               " requestType=" + std::to_string(request->getType());
    };
    if (trivialLogging()) logLine(describe("PROCESS_RESPONSE_START"), MESSAGE_TRIVIAL);

    auto it = mResponseHandlers.find(channel);
    if (it != mResponseHandlers.end()) {
        // Handlers may add or remove handlers (themselves included) while we walk: walk a copy,
        // and skip any handler that is no longer registered, since it may already be gone.
        const ResponseHandlerList handlers = it->second;
        for (auto h = handlers.rbegin(); h != handlers.rend(); ++h) {
            auto live = mResponseHandlers.find(channel);
            if (live == mResponseHandlers.end() ||
                std::find(live->second.begin(), live->second.end(), *h) == live->second.end())
                continue;
            if ((*h)->canHandleResponse(response, this)) (*h)->handleResponse(response, this);
        }
    }

    if (trivialLogging()) logLine(describe("PROCESS_RESPONSE_END"), MESSAGE_TRIVIAL);
}

void DefaultWorkQueueBase::_processNextRequest() {
    if (mRequestQueue.empty()) return;
    Request* request = mRequestQueue.front();
    mRequestQueue.pop_front();
    mProcessQueue.push_back(request);
    processRequestResponse(request, false);
}

void DefaultWorkQueueBase::processResponses() {
    // Without a Root or its timer there is no clock to limit by: everything is delivered.
    Root* root = Root::getSingletonPtr();
    Timer* timer = root ? root->getTimer() : nullptr;
    const uint32 start = timer ? timer->getMilliseconds() : 0;

    while (!mResponseQueue.empty()) {
        // Out of the queue before delivery, so that a handler calling back in sees a
        // consistent queue.
        std::unique_ptr<Response> response(mResponseQueue.front());
        mResponseQueue.pop_front();
        processResponse(response.get());
        response.reset();

        if (timer && mResponseTimeLimitMS != 0) {
            const uint32 elapsed = timer->getMilliseconds() - start; // wrap-safe
            if (elapsed > mResponseTimeLimitMS) break;
        }
    }
}

void DefaultWorkQueueBase::abortRequest(RequestID id) {
    for (Request* r : mProcessQueue) {
        if (r->getID() == id) {
            r->abortRequest();
            break;
        }
    }
    for (Request* r : mRequestQueue) {
        if (r->getID() == id) {
            r->abortRequest();
            break;
        }
    }
    for (Response* r : mResponseQueue) {
        if (r->getRequest()->getID() == id) {
            r->abortRequest();
            break;
        }
    }
}

void DefaultWorkQueueBase::abortRequestsByChannel(uint16 channel) {
    for (Request* r : mProcessQueue)
        if (r->getChannel() == channel) r->abortRequest();
    for (Request* r : mRequestQueue)
        if (r->getChannel() == channel) r->abortRequest();
    for (Response* r : mResponseQueue)
        if (r->getRequest()->getChannel() == channel) r->abortRequest();
}

void DefaultWorkQueueBase::abortAllRequests() {
    for (Request* r : mProcessQueue) r->abortRequest();
    for (Request* r : mRequestQueue) r->abortRequest();
    for (Response* r : mResponseQueue) r->abortRequest();
}

// ---------------------------------------------------------------------------------------------

DefaultWorkQueue::DefaultWorkQueue(const String& name) : DefaultWorkQueueBase(name) {}

DefaultWorkQueue::~DefaultWorkQueue() { shutdown(); }

void DefaultWorkQueue::startup(bool forceRestart) {
    if (mIsRunning) {
        if (!forceRestart) return;
        shutdown();
    }
    mShuttingDown = false;
    mWorkerFunc.reset(new WorkerFunc(this));
    logLine("DefaultWorkQueue('" + mName + "') initialising on thread " + kThreadName + ".", MESSAGE_NORMAL);
    mIsRunning = true;
}

void DefaultWorkQueue::shutdown() {
    if (!mIsRunning) return;
    logLine("DefaultWorkQueue('" + mName + "') shutting down on thread " + kThreadName + ".", MESSAGE_NORMAL);
    mShuttingDown = true;
    abortAllRequests();
    mWorkerFunc.reset();
    mIsRunning = false;
}

void DefaultWorkQueue::_threadMain() {}

} // namespace Zorv
