/*
 * Converts cameras to and from their protobuf message, carrying the name and one matrix each way.
 */
#include "core/model3d/camera.h"

#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/camera.pb.h"

namespace KS50 {

std::shared_ptr<TCameraImpl> TCameraImpl::CreateFromMessage(const TString& /*baseName*/,
                                                            const KsProtoBuf::Camera& message) {
    TMat4 matrix;
    Mat4FromMessage(message.transform(), matrix);
    auto camera =
        std::make_shared<TCameraImpl>(TString(message.name().data(), int(message.name().size())));
    camera->SetMatrix(matrix);
    return camera;
}

// The message must not be null. mutable_transform creates the nested matrix message when it is
// absent, so an empty message can be passed.
void TCameraImpl::SaveToMessage(KsProtoBuf::Camera* message) const {
    message->set_name(GetName().CStr(), size_t(GetName().ByteLength()));
    Mat4ToMessage(matrix_, message->mutable_transform());
}

}  // namespace KS50
