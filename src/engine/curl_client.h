#pragma once

namespace sentrel {

// What owns a transfer of the shared libcurl multi handle (CurlMulti): its
// easy handle's private pointer, told when the transfer ends.
class CurlClient
{
public:
    // result is libcurl's CURLcode. Called outside any libcurl callback, after
    // the handle has left the multi handle; the client may start or destroy
    // transfers.
    virtual void transferEnded(int result) = 0;

protected:
    ~CurlClient() = default;
};

} // namespace sentrel
