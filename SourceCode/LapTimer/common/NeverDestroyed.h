#pragma once
// A process-wide object built in place and never destroyed: code that runs during static
// destruction (another static's destructor, a thread still finishing) may still reach it. A
// union member is not destroyed unless the union's destructor says so, and this one does not.

#include <utility>

template <class T> union CNeverDestroyed {
    template <class... Args> explicit CNeverDestroyed(Args&&... args) : value(std::forward<Args>(args)...) {}
    ~CNeverDestroyed() {}
    CNeverDestroyed(const CNeverDestroyed&) = delete;
    CNeverDestroyed& operator=(const CNeverDestroyed&) = delete;

    T value;
};
