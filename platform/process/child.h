// Child programs started directly (no shell: the arguments reach the program as given), each in
// a process group of its own, that never outlive the caller's record of them (nor does what
// they start in their group), and never outlive the program that started them.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
  public:
    ChildProcess() = default;
    // Ends the child's group (SIGKILL) and reaps the child: no zombie is left.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program (an absolute or relative path, not looked up on PATH) with args as its
    // argv[1...], as the leader of a new process group; stdin and stdout read and write
    // /dev/null, stderr is inherited. The child gets SIGKILL when the calling thread or the
    // program ends. Returns 0 once the program
    // runs, else the errno of the failed step (the exec's own errno when it failed: ENOENT,
    // EACCES, ENOEXEC, ...). A record holds one child at a time: a running one is ended first.
    int Start(const std::string& program, const std::vector<std::string>& args);

    // True once the child has ended (its status kept; it is reaped by Kill, so that its group
    // can still be ended); false while it runs or when none was started.
    bool Ended();
    // Waits at most ms milliseconds for the child to end (then Ended() is true), or for
    // cancelfd (when >= 0) to turn readable, whichever comes first; Ended at once when no
    // child runs. Wakes as the child ends, not at the next whole step.
    enum class Wait { Ended, TimedOut, Cancelled };
    Wait WaitUntilEnded(int ms, int cancelfd = -1);
    // The wait status of an ended child (as from waitpid); -1 before.
    int Status() const { return status_; }
    // Ends the child's whole group (SIGKILL), also what an ended child left running in it, and
    // reaps the child. Nothing to do without a child.
    void Kill();
    // The child's process id (also its group's) until it is reaped; -1 otherwise.
    pid_t Pid() const { return pid_; }

  private:
    void ClosePidfd();

    pid_t pid_ = -1;
    int pidfd_ = -1; // readable once the child has ended; -1 where the kernel gives none
    int status_ = -1;
};
