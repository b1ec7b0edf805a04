// The current-system guard every folder, menu, enumerator, data object and dialog object of a
// plug-in derives from. It captures the system that is current when the object is made, keeps
// it pushed for the object's life, and pushes it again around each of the object's calls, so
// that everything asking for "the current system" inside a call sees the object's own system.
//
// Each push is removed by its own token: objects ending in any order leave every other entry
// where it was, and no other object's system becomes current in between.
#pragma once

#include "frvtools/system.h"

class CFrvManageSystem {
 public:
  CFrvManageSystem() {
    if (platform::com::SUCCEEDED(FrvGetCurrentSystem(system_.put()))) FrvPushSystem(system_.get(), &token_);
  }
  virtual ~CFrvManageSystem() {
    if (system_) FrvPopSystem(token_);
  }
  CFrvManageSystem(const CFrvManageSystem&) = delete;
  CFrvManageSystem& operator=(const CFrvManageSystem&) = delete;

  // The captured system, or null when none was current at construction.
  systems::ISystem* GetSystem() const { return system_.get(); }

  // Bracket of one entry point: pushes the object's system for the length of a call and
  // removes that entry on every way out. Does nothing for an object without a system.
  class CallScope {
   public:
    explicit CallScope(const CFrvManageSystem& owner) : system_(owner.system_.get()) {
      if (system_ && platform::com::FAILED(FrvPushSystem(system_, &token_))) system_ = nullptr;
    }
    ~CallScope() {
      if (system_) FrvPopSystem(token_);
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    systems::ISystem* system_;
    FrvSystemToken token_ = 0;
  };

  CallScope EnterCall() const { return CallScope(*this); }

 private:
  platform::com::ComPtr<systems::ISystem> system_;
  FrvSystemToken token_ = 0;
};
