// Message maps: a table per window class that routes a message (a command by its ID) to one of
// the class's handlers. What a class's table does not name goes to its base class.
#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "platform/window/messages.h"

inline constexpr int kAnyId = -1;

template <class T> struct MessageEntry {
    using Plain = void (T::*)();                          // commands, paint
    using SysCommand = void (T::*)(uint32_t, intptr_t);   // id, position parameter
    using Generic = intptr_t (T::*)(uintptr_t, intptr_t); // both parameters, a result
    uint32_t message;
    int id; // kMsgCommand: the command's ID; kAnyId for any
    std::variant<Plain, SysCommand, Generic> handler;
};

// Runs the first entry of `map` that takes the message; false when none does.
template <class T>
bool RouteMessage(T& target, std::span<const MessageEntry<T>> map, uint32_t message,
                  uintptr_t wparam, intptr_t lparam, intptr_t& result) {
    for (const MessageEntry<T>& entry : map) {
        if (entry.message != message) continue;
        if (message == kMsgCommand && entry.id != kAnyId &&
            static_cast<uintptr_t>(entry.id) != (wparam & 0xFFFF))
            continue;
        result = 0;
        if (auto* plain = std::get_if<typename MessageEntry<T>::Plain>(&entry.handler))
            (target.**plain)();
        else if (auto* sys = std::get_if<typename MessageEntry<T>::SysCommand>(&entry.handler))
            (target.**sys)(static_cast<uint32_t>(wparam), lparam);
        else
            result = (target.*std::get<typename MessageEntry<T>::Generic>(entry.handler))(wparam,
                                                                                          lparam);
        return true;
    }
    return false;
}
