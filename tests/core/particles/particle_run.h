// A particle system run from Lua text, with the log captured, that answers questions about
// its particles: the fixture of the particle tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/particles/particle_collection.h"
#include "core/particles/particle_system.h"
#include "core/settings/settings.h"
#include "tests/core/script/log_capture.h"

namespace KS50::test {

class TParticleRun {
public:
    // The renderer's members take floats 0 to 9; effects allocate theirs from 10 on.
    static constexpr int kFirstFree = 10;

    explicit TParticleRun(const std::string& script = "") {
        TLuaParticleSystem::SeedGenerator(5489);
        system_ = std::make_unique<TLuaParticleSystem>();
        if (!script.empty()) {
            system_->LoadScript(script.c_str());
        }
    }

    TLuaParticleSystem& System() { return *system_; }
    int Count() const { return system_->GetParticleCount(); }
    // The particles' blocks, newest first.
    std::vector<float*> Blocks() const {
        std::vector<float*> out;
        for (float* block : *system_->GetCollection()->GetLiveList()) {
            out.push_back(block);
        }
        return out;
    }
    std::vector<float> Floats(int particle, int offset, int count) const {
        float* block = Blocks().at(size_t(particle));
        return std::vector<float>(block + offset, block + offset + count);
    }
    void Run(const std::string& text) { system_->LoadScript(text.c_str()); }
    std::string Log() const { return log_.Text(); }

private:
    TLogCapture log_;
    std::unique_ptr<TLuaParticleSystem> system_;
};

}  // namespace KS50::test
