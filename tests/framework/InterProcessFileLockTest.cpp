#include "framework/InterProcessFileLock.h"
#include "tests/framework/SettingsTestSupport.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/UnwritableFile.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vk::pluginCore
{
namespace
{
bool lockIsFree (const juce::File& file)
{
    return InterProcessFileLock (file, 0).isLocked();
}
} // namespace

// Two openings in one process (the two builds of the plug-in in one host, two threads) exclude
// each other as two processes do; the lock file goes with the last holder.
TEST (InterProcessFileLock, OneHolderAtATimeAndNothingLeftBehind)
{
    const auto folder = test::createFreshTestFolder ("lock-one-holder");
    const auto file = folder.getChildFile ("Nure.settings");
    EXPECT_EQ (InterProcessFileLock::getLockFileFor (file), folder.getChildFile (".Nure.settings.lock"));

    {
        const InterProcessFileLock first (file, 0);
        ASSERT_TRUE (first.isLocked()) << first.getProblem();
        EXPECT_TRUE (InterProcessFileLock::getLockFileFor (file).existsAsFile());

        const InterProcessFileLock second (file, 50);
        EXPECT_FALSE (second.isLocked());
        EXPECT_TRUE (second.getProblem().contains ("50 ms")) << second.getProblem();
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "no lock file left";
    EXPECT_TRUE (lockIsFree (file));
}

// A settings file kept elsewhere behind a link: the lock lies beside the file the link leads
// to, so the link and the file itself (another way to it) meet the same lock.
TEST (InterProcessFileLock, ALinkAndItsFileShareOneLock)
{
    const auto folder = test::createFreshTestFolder ("lock-link");
    const auto real = folder.getChildFile ("dotfiles/nure.settings");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    const auto link = folder.getChildFile ("config/Nure.settings");
    ASSERT_TRUE (link.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File::createSymbolicLink (link, "../dotfiles/nure.settings", false));

    EXPECT_EQ (InterProcessFileLock::getLockFileFor (link), real.getSiblingFile (".nure.settings.lock"));

    const InterProcessFileLock throughLink (link, 0);
    ASSERT_TRUE (throughLink.isLocked());
    EXPECT_FALSE (lockIsFree (real));
}

// A holder that ends without releasing (a crash) leaves its lock file; that is no obstacle,
// and the next holder removes it. The holder here is another program: a shell that opens the
// lock file, locks it with flock (util-linux) and becomes a sleep that keeps it open.
TEST (InterProcessFileLock, AHolderThatDiedHoldsNothing)
{
    const auto flockProgram = test::ChildProgram::find ("flock");
    if (flockProgram == juce::File())
        GTEST_SKIP() << "no flock program";

    const auto folder = test::createFreshTestFolder ("lock-died");
    const auto file = folder.getChildFile ("Nure.settings");
    const auto lockFile = InterProcessFileLock::getLockFileFor (file);

    const auto locked = folder.getChildFile ("holder-has-it");
    test::ChildProgram holder;
    ASSERT_TRUE (holder.start ({ "sh", "-c", "exec 9>\"$1\" && flock 9 && : >\"$2\" && exec sleep 600", "sh",
                                 lockFile.getFullPathName().toStdString(), locked.getFullPathName().toStdString() },
                               {}, folder.getSiblingFile ("lock-died-flock.log")));

    // Another program holds it: it cannot be had, and waiting ends after the time given.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! locked.exists() && holder.isRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);
    ASSERT_TRUE (locked.exists()) << "the other program did not get the lock";
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const InterProcessFileLock waiting (file, 200);
        const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_FALSE (waiting.isLocked());
        EXPECT_GE (waited, 195.0);
        EXPECT_LT (waited, 5000.0);
    }

    ::kill (holder.getPid(), SIGKILL);
    holder.waitForExit (10000);
    ASSERT_TRUE (lockFile.existsAsFile()) << "the holder's lock file stays behind";

    {
        const InterProcessFileLock next (file, 0);
        EXPECT_TRUE (next.isLocked()) << next.getProblem();
    }
    EXPECT_FALSE (lockFile.exists());
    EXPECT_TRUE (lockIsFree (file));
}

// A lock file this process may not write (left by a holder of another user, or made
// unwritable) still gives the lock, and still excludes a second holder.
TEST (InterProcessFileLock, ALockFileThatTakesNoWritingStillLocks)
{
    const auto folder = test::createFreshTestFolder ("lock-unwritable");
    const auto file = folder.getChildFile ("Nure.settings");
    const auto lockFile = InterProcessFileLock::getLockFileFor (file);
    ASSERT_TRUE (lockFile.create().wasOk());

    {
        const test::ScopedUnwritable unwritable (lockFile);
        if (! unwritable.isUnwritable())
            GTEST_SKIP() << "this process can make no file unwritable to itself";

        const InterProcessFileLock first (file, 0);
        EXPECT_TRUE (first.isLocked()) << first.getProblem();
        EXPECT_FALSE (InterProcessFileLock (file, 0).isLocked());
    }

    EXPECT_TRUE (lockIsFree (file));
}

TEST (InterProcessFileLock, NoLockWhereNoLockFileCanBeMade)
{
    // A plain file where the folder should be: nothing can be made there (even as root).
    const auto folder = test::createFreshTestFolder ("lock-nowhere");
    ASSERT_TRUE (folder.getChildFile ("Nure").replaceWithText ("in the way"));

    const InterProcessFileLock lock (folder.getChildFile ("Nure/Nure.settings"), 5000);
    EXPECT_FALSE (lock.isLocked());
    EXPECT_TRUE (lock.getProblem().isNotEmpty());
}
} // namespace vk::pluginCore
