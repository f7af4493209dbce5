// Resuming a caller once the application object has gone, as at the
// program's exit: it is left suspended. (A database job that ended then
// resumed its caller on the connection's own thread, where it went on with
// a program being torn down: the last reference to the database went there
// and the connection's thread waited for itself, or a scan ran into freed
// code.)

#include "platform/detail/resume.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTest>

#include <coroutine>

class ResumeAtExitTest : public QObject
{
    Q_OBJECT

private slots:
    void nothingResumedOnceTheApplicationIsGone()
    {
        int argc = 1;
        char name[] = "platform_resume_at_exit";
        char *argv[] = {name, nullptr};
        {
            QCoreApplication application(argc, argv);
        }
        struct Grab
        {
            std::coroutine_handle<> *out;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { *out = handle; }
            void await_resume() const noexcept {}
        };
        std::coroutine_handle<> handle;
        bool resumed = false;
        auto waiting = [](std::coroutine_handle<> *out, bool &resumed) -> QCoro::Task<> {
            co_await Grab{out};
            resumed = true;
        }(&handle, resumed);
        QVERIFY(handle);
        platform::detail::resumeLater(handle, nullptr);
        QVERIFY(!resumed);
    }
};

QTEST_APPLESS_MAIN(ResumeAtExitTest)
#include "tst_resume_at_exit.moc"
