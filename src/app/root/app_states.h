#pragma once

#include "core/state/shared_states.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// The root's table of shared state objects, in their fixed order (the first
// is the outermost). Each is created by its constructor without arguments the
// first time something reads it and lives as long as this store, which the
// root view owns: they go before the Qt application does. Teardown runs from
// the innermost (last in the table) to the outermost. The objects of the
// signed-in session (marked in the table) also go, in the same order, when a
// session ends or begins, and are made anew when next read.
class AppStates final : public SharedStateStore {
public:
    AppStates();
    ~AppStates() override;
    AppStates(const AppStates &) = delete;
    AppStates &operator=(const AppStates &) = delete;

    void *obtain(std::type_index type) override;
    bool created(std::type_index type) const override;
    void renewSession() override;

    // Shorthands for the root and the tests.
    template <class T>
    static T *get()
    {
        return SharedStates::get<T>();
    }
    template <class T>
    static bool exists()
    {
        return SharedStates::exists<T>();
    }

    // Class names of the table, in order.
    static QStringList names();
    // Names of the objects created so far, in table order.
    QStringList createdNames() const;
    // Class names of the objects made anew for each session, in table order.
    static QStringList sessionNames();

    struct Slot;

private:
    using Cast = void *(*)(QObject *);
    std::vector<Slot> m_slots;
    std::unordered_map<std::type_index, std::pair<std::size_t, Cast>> m_byType;
    SharedStateStore *m_previous = nullptr;
    bool m_tearingDown = false;
    bool m_renewing = false;
};
