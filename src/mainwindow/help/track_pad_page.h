#pragma once

#include <QString>

/// The page that tells how a track pad zooms and moves the 3-D view. Its two pictures come from the
/// resources ":/IMAGES/zoomMac" and ":/IMAGES/panMac", written into the page itself: a web view
/// takes the type of a resource from its name, which these have none of.
QString trackPadPage();
