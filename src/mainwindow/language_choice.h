#pragma once

class IApplicationServices;

/// Asks for the language of the windows at the mouse, and installs it when one is picked.
void chooseUserInterfaceLanguage(IApplicationServices& application);
