#pragma once

#include <typeindex>
#include <typeinfo>

// The application-wide state objects that every screen reads by type. The
// composition root owns them and installs the store that creates them; the
// layers below only ask for them, so they need not know the whole list.
class SharedStateStore {
public:
    virtual ~SharedStateStore() = default;
    // The object answering for the type, created on first read; null when the
    // type is not one of the store's state objects.
    virtual void *obtain(std::type_index type) = 0;
    // Whether the object answering for the type has been created.
    virtual bool created(std::type_index type) const = 0;
    // Ends the objects of the signed-in session (the innermost first), so the
    // next read of each makes it anew; the others stay as they are.
    virtual void renewSession() = 0;
};

class SharedStates {
public:
    // Stops the program with a clear message when no store is installed or the
    // type is not a state object: both are faults of the code, never of the user.
    template <class T>
    static T *get()
    {
        return static_cast<T *>(obtain(typeid(T), typeid(T).name()));
    }
    template <class T>
    static bool exists()
    {
        return created(typeid(T));
    }

    // A sign-in (a store switch is one) and a sign-out start a new session:
    // the session's objects go and are made anew when next read. Whoever
    // held one across this point holds it through a QPointer or reads it again.
    static void renewSession();

    // The root installs its store at construction; returns the one it replaces,
    // which the root puts back when it goes.
    static SharedStateStore *install(SharedStateStore *store);
    static SharedStateStore *store();

private:
    static void *obtain(std::type_index type, const char *typeName);
    static bool created(std::type_index type);
};
