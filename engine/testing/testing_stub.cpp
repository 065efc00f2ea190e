namespace engine::testing {}
