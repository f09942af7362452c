#pragma once

// Hands the lower layers what they declared they need from the subsystems
// above them (the logout request, the store list of start-up, ...). Runs once
// at start, before the root view is built; running it again changes nothing.
void wireSubsystems();
