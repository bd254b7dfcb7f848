// Prepared commands set aside while their connection was busy; they go under its lock.
#pragma once

class TADOConnection;

// Called with Owner's lock held, before its session goes.
void DropParkedCommands(const TADOConnection* Owner);
