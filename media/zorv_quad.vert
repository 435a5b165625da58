// Full-screen quads of the compositors: the position as it is (the matrix only flips render
// textures) and the quad's texture coordinates.
#version 120

uniform mat4 worldViewProj;

attribute vec4 position;
attribute vec2 uv0;

varying vec2 vUv;

void main()
{
    gl_Position = worldViewProj * position;
    vUv = uv0;
}
