// The base of one-operation callbacks: whoever calls sets the callback's own fields first,
// then `call`s it.
#pragma once

class std_callback {
public:
    virtual ~std_callback() = default;
    virtual void call() = 0;
};
