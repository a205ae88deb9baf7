// MPRIS 2 on the session bus (org.mpris.MediaPlayer2.ovix): the desktop's media keys and media
// widgets drive the main dialog's buttons and show the current song. Without a session bus
// the program runs as before, without it.
#pragma once

#include <memory>

class PlayerDialog;
class MprisObject;

class MprisService {
  public:
    // Registers the player for `dialog` (which must outlive the service); nothing when there is
    // no session bus. A second program running takes "org.mpris.MediaPlayer2.ovix.instance<pid>".
    explicit MprisService(PlayerDialog& dialog);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // Whether the name is held on the bus.
    bool Registered() const;

  private:
    std::unique_ptr<MprisObject> object_;
};
