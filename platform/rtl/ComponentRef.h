// A component's reference to another component that it must hear of when that one is freed.
#pragma once

#include "Persistent.h"

#include <functional>

// Points Field at Value and moves Self's free notification from the old component to the new
// one, so Self hears when the one it refers to is freed. False when Field already was Value.
template <typename T> bool SetComponentRef(TComponent* Self, T*& Field, T* Value)
{
    if (Field == Value)
        return false;
    if (Field)
        Field->RemoveFreeNotification(Self);
    Field = Value;
    if (Value)
        Value->FreeNotification(Self);
    return true;
}

// Hears, for an object that is no component (a collection item, a sub-object), when a component
// it refers to is freed: FreeNotification(notifier) on each, and OnFreed clears the reference.
class TFreeNotifier : public TComponent {
public:
    explicit TFreeNotifier(std::function<void(TComponent*)> AOnFreed) : TComponent(nullptr), FOnFreed(std::move(AOnFreed)) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove)
            FOnFreed(AComponent);
    }

private:
    std::function<void(TComponent*)> FOnFreed;
};
