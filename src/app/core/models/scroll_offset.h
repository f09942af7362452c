#pragma once

// Scroll position of a list a model owns; the view that shows the list reads
// and writes it, so the model needs no widget.
struct ScrollOffset {
    double offset = 0.0;
    // A view shows the list now.
    bool attached = false;

    // Back to the top, when a view shows the list.
    void jumpToStart()
    {
        if (attached)
            offset = 0.0;
    }
};
