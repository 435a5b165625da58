/**
 * @file ZorvDefaultWorkQueue.h
 * @brief The work queue that processes every request on the calling thread.
 */
#ifndef ZORV_DEFAULTWORKQUEUE_H
#define ZORV_DEFAULTWORKQUEUE_H

#include "ZorvWorkQueue.h"

#include <deque>
#include <list>
#include <memory>

namespace Zorv {

/**
 * @brief Request and response bookkeeping shared by work queue implementations.
 *
 * Every request is processed at the moment it is added, and its response is handed to the
 * response handlers before `addRequest` returns. Request handlers on a channel are asked from
 * the most recently added to the first; the first response ends the walk. Every response
 * handler on the channel receives the response, the most recently added first. Messages go
 * to the default log at trivial level ("QUEUED", "PROCESS_REQUEST_START", ...).
 */
class ZORV_EXPORT DefaultWorkQueueBase : public WorkQueue {
public:
    explicit DefaultWorkQueueBase(const String& name = String());
    ~DefaultWorkQueueBase() override;

    const String& getName() const { return mName; }
    /// Worker threads a threaded variant would start; stored only.
    virtual size_t getWorkerThreadCount() const;
    virtual void setWorkerThreadCount(size_t count);
    /// Whether workers of a threaded variant may use the render system; stored only.
    virtual bool getWorkersCanAccessRenderSystem() const;
    virtual void setWorkersCanAccessRenderSystem(bool access);
    /// Processes the oldest queued request, queueing its response; nothing when none waits.
    virtual void _processNextRequest();
    /// The body of a worker thread.
    virtual void _threadMain() = 0;
    /// True from the start of `shutdown` until the next `startup`.
    virtual bool isShuttingDown() const { return mShuttingDown; }

    void addRequestHandler(uint16 channel, RequestHandler* handler) override;
    void removeRequestHandler(uint16 channel, RequestHandler* handler) override;
    void addResponseHandler(uint16 channel, ResponseHandler* handler) override;
    void removeResponseHandler(uint16 channel, ResponseHandler* handler) override;
    /// Processes the request at once whatever `forceSynchronous` says; see `WorkQueue::addRequest`.
    RequestID addRequest(uint16 channel, uint16 requestType, const Any& data, uint8 retryCount = 0,
                         bool forceSynchronous = false) override;
    void abortRequest(RequestID id) override;
    void abortRequestsByChannel(uint16 channel) override;
    void abortAllRequests() override;
    void setPaused(bool pause) override { mPaused = pause; }
    bool isPaused() const override { return mPaused; }
    void setRequestsAccepted(bool accept) override { mAcceptRequests = accept; }
    bool getRequestsAccepted() const override { return mAcceptRequests; }
    /**
     * @brief Hands queued responses to the response handlers.
     *
     * The time is read from `Root`'s timer; without a `Root` or a timer there is no limit.
     */
    void processResponses() override;
    unsigned long getResponseProcessingTimeLimit() const override { return mResponseTimeLimitMS; }
    void setResponseProcessingTimeLimit(unsigned long ms) override { mResponseTimeLimitMS = ms; }

protected:
    /// Calls the queue's `_threadMain`; what a threaded variant runs on each worker.
    class ZORV_EXPORT WorkerFunc {
    public:
        explicit WorkerFunc(DefaultWorkQueueBase* queue) : mQueue(queue) {}
        void operator()();

    private:
        DefaultWorkQueueBase* mQueue;
    };

    /// Keeps a request handler; removal empties it, so a walk over a copy of the list skips it.
    class RequestHandlerHolder {
    public:
        explicit RequestHandlerHolder(RequestHandler* handler) : mHandler(handler) {}
        void disconnectHandler() { mHandler = nullptr; }
        RequestHandler* getHandler() const { return mHandler; }

    private:
        RequestHandler* mHandler;
    };
    typedef std::shared_ptr<RequestHandlerHolder> RequestHandlerHolderPtr;
    typedef std::list<RequestHandlerHolderPtr> RequestHandlerList;
    typedef std::map<uint16, RequestHandlerList> RequestHandlerListByChannel;
    typedef std::list<ResponseHandler*> ResponseHandlerList;
    typedef std::map<uint16, ResponseHandlerList> ResponseHandlerListByChannel;
    typedef std::deque<Request*> RequestQueue;
    typedef std::deque<Response*> ResponseQueue;

    /// Re-issues a request under an existing ID; ignores whether requests are accepted.
    void addRequestWithRID(RequestID rid, uint16 channel, uint16 requestType, const Any& data, uint8 retryCount);
    /**
     * @brief Processes a request the queue owns: retries failures, then delivers the response
     * at once (`synchronous`) or queues it for `processResponses`.
     */
    void processRequestResponse(Request* request, bool synchronous);
    /// Asks the channel's request handlers; the first response wins. Null when none answered.
    Response* processRequest(Request* request);
    /// Hands a response to every willing response handler of its channel.
    void processResponse(Response* response);

    String mName;
    size_t mWorkerThreadCount = 1;
    bool mWorkerRenderSystemAccess = false;
    bool mIsRunning = false;
    unsigned long mResponseTimeLimitMS = 8;
    std::unique_ptr<WorkerFunc> mWorkerFunc;
    /// Requests waiting to be processed (owned).
    RequestQueue mRequestQueue;
    /// Requests being processed (owned by the processing call, listed so they can be aborted).
    RequestQueue mProcessQueue;
    /// Responses waiting for `processResponses` (owned).
    ResponseQueue mResponseQueue;
    RequestHandlerListByChannel mRequestHandlers;
    ResponseHandlerListByChannel mResponseHandlers;
    RequestID mRequestCount = 0;
    bool mPaused = false;
    bool mAcceptRequests = true;
    bool mShuttingDown = false;
};

/// The work queue `Root` owns; it starts no threads.
class ZORV_EXPORT DefaultWorkQueue : public DefaultWorkQueueBase {
public:
    explicit DefaultWorkQueue(const String& name = String());
    /// Shuts the queue down first.
    ~DefaultWorkQueue() override;

    /// Clears the shutting-down state and marks the queue running; no thread is started.
    void startup(bool forceRestart = true) override;
    /// When running: aborts every waiting request and stops accepting new ones until `startup`.
    void shutdown() override;
    /// Nothing to do without worker threads.
    void _threadMain() override;
};

} // namespace Zorv

#endif
