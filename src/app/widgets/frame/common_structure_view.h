#pragma once

#include <QWidget>

// The frame of every working screen.
class CommonStructureView : public QWidget {
    Q_OBJECT
public:
    explicit CommonStructureView(QWidget *parent = nullptr);
};
