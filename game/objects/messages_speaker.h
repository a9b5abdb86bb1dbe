// The conversation objects' script messages: a jump to a node of the conversation and a change
// of a speaker's portrait.
#pragma once

#include "core/text/string.h"
#include "game/objects/message_kind.h"
#include "game/objects/obj_speaker.h"

class msg_goto_plot_node : public message_kind<obj_speaker> {
public:
    msg_goto_plot_node();
    KS50::TString node;
    void run(obj_speaker& target) override { target.goto_node(node); }
};

class msg_change_speaker_image : public message_kind<obj_speaker_2d> {
public:
    msg_change_speaker_image();
    int speaker = 0;
    KS50::TString image;
    void run(obj_speaker_2d& target) override { target.change_image(speaker, image); }
};
