/*
 * Implements the request and response objects that pass through a work queue, and the mapping from
 * channel names to numbers. A response owns the request it answers, and the default handlers
 * refuse work whose request was aborted.
 */
#include "ZorvWorkQueue.h"

#include "ZorvAssert.h"

namespace Zorv {

WorkQueue::Request::Request(uint16 channel, uint16 requestType, const Any& data, uint8 retryCount,
                            RequestID requestID)
    : mChannel(channel), mType(requestType), mData(data), mRetryCount(retryCount), mID(requestID) {}

WorkQueue::Request::~Request() = default;

WorkQueue::Response::Response(const Request* request, bool success, const Any& data, const String& messages)
    : mRequest(request), mSuccess(success), mMessages(messages), mData(data) {
    // The queue reads the channel and ID of every response from its request.
    ZORV_ASSERT(request, "a work queue response needs the request it answers");
}

// Deleting a response frees its request as well, so a request must not be deleted elsewhere or
// wrapped by two responses.
WorkQueue::Response::~Response() { delete mRequest; }

void WorkQueue::Response::abortRequest() {
    mRequest->abortRequest();
    mData.destroy();
}

WorkQueue::RequestHandler::~RequestHandler() = default;

bool WorkQueue::RequestHandler::canHandleRequest(const Request* request, const WorkQueue*) {
    return !request->getAborted();
}

WorkQueue::ResponseHandler::~ResponseHandler() = default;

bool WorkQueue::ResponseHandler::canHandleResponse(const Response* response, const WorkQueue*) {
    return !response->getRequest()->getAborted();
}

WorkQueue::WorkQueue() = default;

WorkQueue::~WorkQueue() = default;

// Numbers are handed out on first use and remembered, so a name keeps its channel on later calls.
uint16 WorkQueue::getChannel(const String& channelName) {
    auto it = mChannelMap.find(channelName);
    if (it != mChannelMap.end()) return it->second;
    uint16 channel = mNextChannel++;
    mChannelMap.emplace(channelName, channel);
    return channel;
}

} // namespace Zorv
