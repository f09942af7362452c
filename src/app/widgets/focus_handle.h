#pragma once

#include <QPointer>

class QWidget;

// A model's keyboard focus handle: the editor or button that shows the
// model's cell binds itself here while it exists. The model never holds a
// widget of its own, so rows out of view need none.
class FocusHandle {
public:
    FocusHandle() = default;
    // A copied model gets handles of its own: nothing binds them yet, and
    // assigning data to a model keeps its editors bound.
    FocusHandle(const FocusHandle &) {}
    FocusHandle &operator=(const FocusHandle &) { return *this; }
    ~FocusHandle() = default;

    void bind(QWidget *widget);
    // Unbinds only when `widget` is the one bound (a newer editor keeps its place).
    void unbind(QWidget *widget);
    void unbind();
    QWidget *widget() const;
    bool isBound() const;

    // Bound to a widget that is shown, enabled and accepts focus.
    bool canRequestFocus() const;
    bool hasFocus() const;
    // Focus through the UI kit's safe request; an unbound or hidden handle is
    // left alone. Returns whether a request was made.
    bool requestFocus(int delayMs = 0) const;

private:
    // Not shown yet, but added to a shown parent and not hidden on purpose.
    bool isAboutToBeShown() const;

    QPointer<QWidget> m_widget;
};
