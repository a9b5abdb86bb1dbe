#include "core/sound/sound_manager.h"

#include "core/sound/sound_thread.h"
#include "core/thread/mutex.h"

namespace KS50 {

namespace {
TSoundManager* instance = nullptr;
}

TSoundManager::TSoundManager()
    : mutex_(std::make_unique<TMutex>()), thread_(std::make_unique<TSoundThread>(this)) {
    instance = this;
    thread_->Start();
}

TSoundManager::~TSoundManager() {
    // The thread goes first: it works on everything below.
    thread_->Stop();
    thread_.reset();
    if (instance == this) {
        instance = nullptr;
    }
}

TSoundManager* TSoundManager::Get() {
    return instance;
}

float TSoundManager::GetVolume(int group) const {
    if (group == kAllGroups) {
        return masterVolume_;
    }
    auto found = groupFactors_.find(group);
    return found != groupFactors_.end() ? masterVolume_ * found->second : masterVolume_;
}

void TSoundManager::SetVolume(float volume) {
    // Playing voices take the new volume here once voices exist.
    masterVolume_ = volume;
}

void TSoundManager::SetGroupVolume(int group, float factor) {
    groupFactors_[group] = factor;
}

void TSoundManager::SetSystemPause(bool paused) {
    if (paused == systemPause_) {
        return;
    }
    systemPause_ = paused;
}

void TSoundManager::Service() {
    secondCall_ = !secondCall_;
    if (!secondCall_) {
        ProcessCallbacks();
    }
}

void TSoundManager::Update() {
    TLock lock(*mutex_);
    updates_.fetch_add(1);
}

void TSoundManager::ProcessCallbacks() {
    // No voice posts notifications yet; the count lets the frame loop's pacing be checked.
    ++callbackRuns_;
}

}  // namespace KS50
