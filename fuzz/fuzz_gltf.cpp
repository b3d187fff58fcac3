// A glTF binary (.glb): the model loader and, for a model it accepts, a scene copy.
#include "FuzzSupport.h"
#include "engine/render/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hvfuzz::quiet_start();
    auto model = hv::Model::from_glb(hvfuzz::bytes_of(data, size), "fuzz.glb");
    if (model) (void)model->instantiate();
    return 0;
}
