// The Protocol Buffers runtime under the model files' messages: its start-up check, its log,
// its shutdown, and the one way the system parses a message from bytes.
#pragma once

#include <cstddef>

namespace google::protobuf {
class MessageLite;
}

namespace KS50 {

// Stops the program when the runtime library is older than the release the message classes
// were generated for, and sends the runtime's own log lines into the framework log. Called
// once at start-up, before any message is parsed; also plugs the model files' asset makers in.
void StartMessageRuntime();
// Deletes the runtime's default instances; no message may be used afterwards. Called last.
void ShutdownMessageRuntime();

// The deepest nesting of messages a parse accepts: one level deeper fails.
constexpr int kMessageNestingLimit = 64;

// Clears `message` and parses `size` bytes into it. False on malformed input, on input that
// does not end where the message ends (a stray end-group key), on nesting deeper than
// kMessageNestingLimit and, logged, on a required field missing anywhere in the tree.
bool ParseMessage(google::protobuf::MessageLite& message, const void* data, size_t size);

}  // namespace KS50
