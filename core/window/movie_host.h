// TMovieHost: what the window script needs of a Flash movie player. The services layer makes
// the real one (over the Flash control where one is installed) and hands the window script a
// factory; without a factory no movie starts, and scripts fall back to their splash images.
#pragma once

#include <functional>
#include <memory>

#include "core/text/string.h"

namespace KS50 {

class TMovieHost {
public:
    virtual ~TMovieHost() = default;

    // True when the movie plays.
    virtual bool Start(bool translate, bool allowInput) = 0;
    virtual bool IsPlaying() = 0;
    virtual void Stop() = 0;
    virtual TString GetVariable(const TString& name, const TString& fallback) = 0;
    virtual bool SetVariable(const TString& name, const TString& value) = 0;
};

// Makes a host for the named movie; null when none can be made.
using TMovieHostFactory = std::function<std::unique_ptr<TMovieHost>(const TString& movieName)>;

}  // namespace KS50
