# The renderer reads glTF through tinygltf, compiled here without exceptions
# (see TinyGltfImpl.cpp), and images through stb.
target_compile_definitions(hv_render PRIVATE TINYGLTF_NOEXCEPTION JSON_NOEXCEPTION)
