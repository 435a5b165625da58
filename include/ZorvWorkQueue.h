/**
 * @file ZorvWorkQueue.h
 * @brief Requests handed to registered handlers by channel, and responses handed back.
 */
#ifndef ZORV_WORKQUEUE_H
#define ZORV_WORKQUEUE_H

#include "ZorvPrerequisites.h"

#include "ZorvAny.h"

namespace Zorv {

/**
 * @brief Hands a piece of work (a request) to whoever registered to do it, and the result
 * (a response) back to whoever waits for it.
 *
 * Work is addressed by channel, a small number assigned to a channel name by `getChannel`,
 * and by a request type that only the handlers interpret. Handlers are not owned.
 */
class ZORV_EXPORT WorkQueue {
public:
    /// Identifies a request within its queue; 0 means "not accepted".
    typedef uint64 RequestID;

    /// One piece of work; it keeps its own copy of the data.
    class ZORV_EXPORT Request {
    public:
        Request(uint16 channel, uint16 requestType, const Any& data, uint8 retryCount, RequestID requestID);
        ~Request();

        /// Marks the request as aborted; handlers then skip it by default.
        void abortRequest() const { mAborted = true; }

        uint16 getChannel() const { return mChannel; }
        uint16 getType() const { return mType; }
        const Any& getData() const { return mData; }
        uint8 getRetryCount() const { return mRetryCount; }
        RequestID getID() const { return mID; }
        bool getAborted() const { return mAborted; }

    private:
        uint16 mChannel;
        uint16 mType;
        Any mData;
        uint8 mRetryCount;
        RequestID mID;
        mutable bool mAborted = false;
    };

    /**
     * @brief The result of a request.
     *
     * The response owns its request: deleting the response deletes the request, so a
     * request handler builds its response around the request it was given.
     */
    class ZORV_EXPORT Response {
    public:
        Response(const Request* request, bool success, const Any& data, const String& messages = String());
        ~Response();
        Response(const Response&) = delete;
        Response& operator=(const Response&) = delete;

        const Request* getRequest() const { return mRequest; }
        bool succeeded() const { return mSuccess; }
        const String& getMessages() const { return mMessages; }
        const Any& getData() const { return mData; }
        /// Aborts the request and drops the response's data.
        void abortRequest();

    private:
        const Request* mRequest;
        bool mSuccess;
        String mMessages;
        Any mData;
    };

    /// Does the work of requests on the channels it is registered on.
    class ZORV_EXPORT RequestHandler {
    public:
        virtual ~RequestHandler();
        /// Whether this handler wants the request; by default every request that is not aborted.
        virtual bool canHandleRequest(const Request* request, const WorkQueue* srcQueue);
        /**
         * @brief Does the work.
         * @return a new response built around `request` (the queue takes ownership of both),
         * or null to let the next handler try.
         */
        virtual Response* handleRequest(const Request* request, const WorkQueue* srcQueue) = 0;
    };

    /// Receives the responses of the channels it is registered on.
    class ZORV_EXPORT ResponseHandler {
    public:
        virtual ~ResponseHandler();
        /// Whether this handler wants the response; by default when its request is not aborted.
        virtual bool canHandleResponse(const Response* response, const WorkQueue* srcQueue);
        /// Takes the result; the response stays owned by the queue.
        virtual void handleResponse(const Response* response, const WorkQueue* srcQueue) = 0;
    };

    WorkQueue();
    virtual ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    /// Starts the queue; when it already runs, restarts it only if `forceRestart`.
    virtual void startup(bool forceRestart = true) = 0;
    /// Registers a handler on a channel; a handler already on it is not added again.
    virtual void addRequestHandler(uint16 channel, RequestHandler* handler) = 0;
    /// Unregisters a handler; nothing when it is absent.
    virtual void removeRequestHandler(uint16 channel, RequestHandler* handler) = 0;
    /// Registers a response handler on a channel; one already on it is not added again.
    virtual void addResponseHandler(uint16 channel, ResponseHandler* handler) = 0;
    /// Unregisters a response handler; nothing when it is absent.
    virtual void removeResponseHandler(uint16 channel, ResponseHandler* handler) = 0;
    /**
     * @brief Adds a request; the data is copied.
     * @return the request's ID, or 0 when requests are not accepted or the queue is shutting down.
     */
    virtual RequestID addRequest(uint16 channel, uint16 requestType, const Any& data, uint8 retryCount = 0,
                                 bool forceSynchronous = false) = 0;
    /// Aborts the request with this ID wherever it waits.
    virtual void abortRequest(RequestID id) = 0;
    /// Aborts every waiting request and response of a channel.
    virtual void abortRequestsByChannel(uint16 channel) = 0;
    /// Aborts every waiting request and response.
    virtual void abortAllRequests() = 0;
    virtual void setPaused(bool pause) = 0;
    virtual bool isPaused() const = 0;
    virtual void setRequestsAccepted(bool accept) = 0;
    virtual bool getRequestsAccepted() const = 0;
    /// Hands queued responses to the response handlers, within the processing time limit.
    virtual void processResponses() = 0;
    /// Milliseconds `processResponses` may spend; 0 for no limit.
    virtual unsigned long getResponseProcessingTimeLimit() const = 0;
    virtual void setResponseProcessingTimeLimit(unsigned long ms) = 0;
    /// Stops the queue; requests still waiting are aborted.
    virtual void shutdown() = 0;
    /// The channel of a name: the one already assigned, or else the next free number (0 first).
    virtual uint16 getChannel(const String& channelName);

protected:
    typedef std::map<String, uint16> ChannelMap;
    ChannelMap mChannelMap;
    uint16 mNextChannel = 0;
};

} // namespace Zorv

#endif
