# The browser build talks through the browser (fetch, WebSocket); libsodium's wasm
# build comes with hv_deps.
if(EMSCRIPTEN)
  return()
endif()
# HTTP goes through libcurl (already in hv_deps); WebSocket through Boost.Beast, with OpenSSL for wss.
target_link_libraries(hv_net PUBLIC OpenSSL::SSL OpenSSL::Crypto)
# The update manifest's Ed25519 signature is checked with libsodium.
target_link_libraries(hv_net PUBLIC PkgConfig::SODIUM)
