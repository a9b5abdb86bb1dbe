/*
 * Builds two conversation messages whose declared parameters point at their own fields, so that
 * run finds there the values it hands to the target.
 */
#include "game/objects/messages_speaker.h"

msg_goto_plot_node::msg_goto_plot_node()
    : message_kind("goto_plot_node", kKindObjSpeaker, "Jumps to a node on a conversation.") {
    declare({{"node", kVarString, &node}});
}

msg_change_speaker_image::msg_change_speaker_image()
    : message_kind("change_speaker_image", kKindObjSpeaker, "Changes a speaker's image.") {
    declare({{"speaker", kVarInt, &speaker}, {"image", kVarString, &image}});
}
