#pragma once

class CoverResolver;

// Makes the integrations (the media-player service's art, the rich presence's
// picture) publish the cover file that the resolver finds for the playing
// address, the one the views show: a real picture, none while only the
// fallback shows. The resolver must outlive the installation; replaced by the
// next call.
void installIntegrationCovers(CoverResolver &covers);
