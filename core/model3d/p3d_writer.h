// Writes a loaded container's objects into one model file message through their own save
// operations, so that what a tool writes is what the loader reads back.
#pragma once

namespace KsProtoBuf {
class P3dFile;
}

namespace KS50 {

class TContainerFile;

// Fills `file` from the container's lists (loading it first). A model file finds meshes by
// name, so every mesh, skinned meshes and the meshes inside them included, gets a name of its
// own in the file: a taken name is followed by "_" until it is free, and the parts and skins
// name their meshes by those names. A model without a skeleton gets an empty one, which the
// loader requires. A bone whose rest matrix scales is logged: the bone record keeps only its
// rotation and translation. False when the container failed to load.
bool WriteP3dFile(TContainerFile& container, KsProtoBuf::P3dFile& file);

}  // namespace KS50
