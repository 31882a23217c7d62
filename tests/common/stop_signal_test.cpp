// SPDX-License-Identifier: MIT
#include "stop_signal.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "monotonic_clock.h"

namespace {

// Handlers belong to the whole process, so each case runs in a child of
// its own; its exit status is what the case found, 0 when all held.
int in_child(const std::function<int()> &body)
{
    pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int exit_code(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

void sleep_ms(std::int64_t ms)
{
    const std::int64_t until = monotonic_ms() + ms;
    for (std::int64_t left; (left = until - monotonic_ms()) > 0;) {
        timespec pause = {static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
        nanosleep(&pause, nullptr);
    }
}

// Sends both signals so that they arrive back to back, as timeout(1)'s two do.
void send_together(int first, int second)
{
    sigset_t both, before;
    sigemptyset(&both);
    sigaddset(&both, first);
    sigaddset(&both, second);
    sigprocmask(SIG_BLOCK, &both, &before);
    kill(getpid(), first);
    kill(getpid(), second);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

} // namespace

TEST(stop_signal, the_first_signal_is_noted_and_later_ones_change_nothing)
{
    EXPECT_EQ(exit_code(in_child([] {
                  catch_stop_signals();
                  if (stop_signal() != 0)
                      return 1;
                  raise(SIGTERM);
                  raise(SIGINT);
                  sleep_ms(1200);
                  raise(SIGUSR1);
                  return stop_signal() == SIGTERM ? 0 : 2;
              })),
              0);
    EXPECT_EQ(stop_status(SIGTERM), 143);
}

TEST(stop_signal, a_signal_ignored_at_start_stays_ignored)
{
    EXPECT_EQ(exit_code(in_child([] {
                  std::signal(SIGHUP, SIG_IGN);
                  catch_stop_signals(stop_signal_choice{true, true});
                  raise(SIGHUP);
                  return stop_signal() == 0 ? 0 : 1;
              })),
              0);
}

TEST(stop_signal, a_blocked_read_returns_and_a_broken_pipe_fails_the_write)
{
    EXPECT_EQ(exit_code(in_child([] {
                  catch_stop_signals();
                  int fds[2];
                  if (pipe(fds) != 0)
                      return 1;
                  // SIGALRM is one of the stop signals of the wider set.
                  ualarm(20000, 0);
                  char byte;
                  if (read(fds[0], &byte, 1) != -1 || errno != EINTR || stop_signal() != SIGALRM)
                      return 2;
                  close(fds[0]);
                  if (write(fds[1], "x", 1) != -1 || errno != EPIPE)
                      return 3;
                  return 0;
              })),
              0);
}

TEST(stop_signal, the_narrow_set_leaves_other_signals_their_default)
{
    const int status = in_child([] {
        catch_stop_signals(stop_signal_choice{true, false});
        raise(SIGINT);
        if (stop_signal() != SIGINT)
            return 1;
        raise(SIGUSR1);
        return 2;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1) << exit_code(status);
}

TEST(stop_signal, a_second_signal_after_the_grace_ends_the_process_with_its_default_action)
{
    const int status = in_child([] {
        catch_stop_signals(stop_signal_choice{true, true});
        send_together(SIGINT, SIGTERM);
        if (stop_signal() != SIGINT)
            return 1;
        sleep_ms(second_signal_grace_ms + 100);
        raise(SIGTERM);
        return 2;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << exit_code(status);
}

TEST(stop_signal, a_repeat_arriving_with_the_first_is_not_a_second)
{
    EXPECT_EQ(exit_code(in_child([] {
                  catch_stop_signals(stop_signal_choice{true, true});
                  send_together(SIGHUP, SIGTERM);
                  return stop_signal() == SIGHUP ? 0 : 1;
              })),
              0);
}
