#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <typeindex>

// The shared state objects of the root view: each is created by its
// constructor without arguments the first time something reads it and
// lives until the application ends (or a test clears them).
class AppStates {
public:
    template <class T>
    static T *get()
    {
        const std::type_index key(typeid(T));
        if (QObject *existing = find(key))
            return static_cast<T *>(existing);
        auto created = std::make_unique<T>();
        T *raw = created.get();
        store(key, std::move(created));
        return raw;
    }
    template <class T>
    static bool exists()
    {
        return find(std::type_index(typeid(T))) != nullptr;
    }
    // Deletes every state object (end of the application, or between tests).
    static void clear();

private:
    static QObject *find(std::type_index key);
    static void store(std::type_index key, std::unique_ptr<QObject> object);
};
