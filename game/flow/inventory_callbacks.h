// The click callbacks of the inventory bar's buttons: each holds the bar it serves and turns a
// click into one of the bar's operations.
#pragma once

#include "game/model/entity.h"

class inventory_manager;
class game_inventory;

template <class Owner>
class owned_on_click : public ent_2d_generic_on_click {
public:
    Owner* owner = nullptr;
};

class left_arrow_cb : public owned_on_click<inventory_manager> {
public:
    void on_click(float x, float y) override;
};

class right_arrow_cb : public owned_on_click<inventory_manager> {
public:
    void on_click(float x, float y) override;
};

class lock_slide_cb : public owned_on_click<game_inventory> {
public:
    void on_click(float x, float y) override;
};
