// Saves the disk refused outside the game's own saves (a player's game variables at a change of
// player, the options), waiting to be told to the player as a refused game save is: one button
// runs the save again ("Try again"), the other plays on with it unsaved ("Play on"). A save that
// is refused again waits anew. Playing on never forgets what the player did: what the players'
// file refused stays pending in it and rides its next commit, and a file's write given up is
// made again once a commit of the players' file is stored (`refused_saves_carry`).
#pragma once

#include <functional>

#include "core/text/string.h"

struct refused_save {
    // The storage's reason, as it gave it (empty when it gave none).
    KS50::TString reason;
    // The save again; it reports itself once more when it is refused again.
    std::function<void()> retry;
    // The player played on without it (null: nothing more to do).
    std::function<void()> give_up;
    // Playing on leaves the whole run unsaved (a new player given up), rather than keeping
    // what the player does for a later commit: the notice says which.
    bool play_on_unsaved = false;
};

// Joins the waiting saves (in order).
void refused_save_report(const KS50::TString& reason, std::function<void()> retry,
                         std::function<void()> give_up = nullptr, bool play_on_unsaved = false);
// A write of a file of its own (the volumes, the score table) the disk refused: given up, it is
// written again after the next stored commit of the players' file, when the disk has room again.
void refused_file_report(const KS50::TString& reason, std::function<void()> write_again);
// The file writes given up, made again (each told anew when refused again): once a commit of the
// players' file is stored.
void refused_saves_carry();
// The file writes given up so far, taken out of the waiting: the answer writes them (each told
// anew when refused again), whenever its caller chooses (a run gone unsaved, once what it kept
// of the earlier saves is stored).
std::function<void()> refused_saves_take_carried();
bool refused_save_waiting();
// How many refusals were reported since the process started: a caller tells by the change
// whether some work it ran has told its refusal already.
unsigned refused_saves_reported();
// How many refusals a notice has told since the process started (one played on with another's
// answer, never shown, is not among them): a caller tells by the change whether the player has
// seen a refusal since.
unsigned refused_saves_told();
// How many saves were run again (a Try again) since the process started: a window showing
// stored data tells by the change that a save behind its back may have changed them.
unsigned refused_saves_retried();
// Withdraws the refusals still waiting that were reported after `reported` (an answer of
// `refused_saves_reported`): a caller whose own Try again repeats their saves tells one.
void refused_saves_withdraw_since(unsigned reported);
// Joins the refusals still waiting that were reported after `reported` (0: all of them) into
// one, told once, with each of their reasons: its Try again runs their saves in the order they
// were refused (those refused again are joined again), and giving it up gives them all up.
void refused_saves_join_since(unsigned reported);
// Plays on at once with the refusals still waiting that were reported after `reported`, each as
// its notice's Play on would, and answers how many: the work a Play on goes on to, refused by
// the same disk in the same moment, is part of what the player has just answered. A refusal
// whose Play on would leave the run unsaved waits on: that choice is the player's.
int refused_saves_play_on_since(unsigned reported);
// The oldest waiting save, which waits no more; an empty one when none waits.
refused_save refused_save_take();
// Forgets every waiting save, and every file write given up (a run whose writes nobody keeps).
void refused_saves_clear();
