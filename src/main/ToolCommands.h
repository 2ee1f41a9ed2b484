// The commands that open a tool or a help page without touching the window's list: the password
// generator, web capture and capture flash, help, about, the update check, the maker's pages and
// the screen saver.
#pragma once

class CommandActions;

namespace ToolCommands {
void Bind(CommandActions& commands);
} // namespace ToolCommands
