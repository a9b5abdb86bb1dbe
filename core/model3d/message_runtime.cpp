/*
 * Routes the Protocol Buffers library's log lines into the framework log and turns a byte buffer
 * into a complete message in a single strict step. Start-up checks the library version first, then
 * installs the log handler, then registers the container makers. A parse that fails may leave the
 * message partly filled, so its content counts only when the result is true.
 */
#include "core/model3d/message_runtime.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message_lite.h>
#include <google/protobuf/stubs/common.h>

#include <climits>
#include <string>

#include "core/debug/log.h"
#include "core/model3d/container_file.h"

namespace KS50 {

namespace {

void LogRuntimeMessage(google::protobuf::LogLevel level, const char* file, int line,
                       const std::string& message) {
    static const char* const kLevels[] = {"INFO", "WARNING", "ERROR", "FATAL"};
    const int value = static_cast<int>(level);
    // A level outside 0 to 3 is labelled ERROR, which keeps the index inside the table: 7 gives
    // index 2.
    const int index = value >= 0 && value < 4 ? value : 2;
    const std::string text = std::string("[libprotobuf ") + kLevels[index] + " " +
                             (file ? file : "") + ":" + std::to_string(line) + "] " + message;
    Log(text.c_str());
}

}  // namespace

void StartMessageRuntime() {
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    google::protobuf::SetLogHandler(&LogRuntimeMessage);
    RegisterContainerMakers();
}

void ShutdownMessageRuntime() {
    google::protobuf::ShutdownProtobufLibrary();
}

bool ParseMessage(google::protobuf::MessageLite& message, const void* data, size_t size) {
    message.Clear();
    // The stream takes its length as an int, so a larger size would be cut by the cast below.
    if (size > size_t(INT_MAX)) {
        return false;
    }
    google::protobuf::io::CodedInputStream input(static_cast<const uint8_t*>(data), int(size));
    input.SetRecursionLimit(kMessageNestingLimit);
    // A merge stops quietly at an end-group key and reports success; only the stream can tell
    // that the input went on past the message.
    if (!message.MergePartialFromCodedStream(&input) || !input.ConsumedEntireMessage()) {
        return false;
    }
    // The partial merge above accepts absent required fields, so they are checked here.
    if (!message.IsInitialized()) {
        const std::string text =
            "Can't parse message of type \"" + message.GetTypeName() +
            "\" because it is missing required fields: " + message.InitializationErrorString();
        Log(text.c_str());
        return false;
    }
    return true;
}

}  // namespace KS50
