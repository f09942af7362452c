/*
 * Checks a handle that refers to an editor it does not own and can ask for keyboard focus on its
 * behalf. A request is refused while no editor is bound or the bound one is not shown; an accepted
 * request takes effect on a later turn of the event loop.
 */
#include "widgets/focus_handle.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class TestFocusHandle : public QObject {
    Q_OBJECT

private slots:
    void focusGoesToTheBoundEditorLater()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QLineEdit;
        auto *second = new QLineEdit;
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        // Qt gives keyboard focus only within the active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();

        FocusHandle handle;
        QVERIFY(!handle.canRequestFocus());
        QVERIFY(!handle.requestFocus());
        handle.bind(second);
        QVERIFY(handle.canRequestFocus());
        QVERIFY(handle.requestFocus());
        QVERIFY(!handle.hasFocus()); // not before the next turn of the loop
        QTRY_VERIFY(handle.hasFocus());
    }

    void hiddenOrGoneEditorsCannotTakeFocus()
    {
        FocusHandle handle;
        auto *editor = new QLineEdit;
        handle.bind(editor);
        QVERIFY(handle.isBound());
        QVERIFY(!handle.canRequestFocus()); // never shown
        QVERIFY(!handle.requestFocus());
        // The handle notices the deletion by itself, without an unbind call, and returns null
        // afterwards.
        delete editor;
        QVERIFY(!handle.isBound());
        QVERIFY(!handle.widget());
    }

    void onlyTheBoundEditorUnbinds()
    {
        QLineEdit oldEditor;
        QLineEdit newEditor;
        FocusHandle handle;
        handle.bind(&oldEditor);
        // Binding again replaces the earlier editor; no unbind is needed in between.
        handle.bind(&newEditor);
        handle.unbind(&oldEditor); // a released editor does not take the new one's place away
        QCOMPARE(handle.widget(), &newEditor);
        handle.unbind(&newEditor);
        QVERIFY(!handle.isBound());
    }
};

QTEST_MAIN(TestFocusHandle)
#include "test_focus_handle.moc"
