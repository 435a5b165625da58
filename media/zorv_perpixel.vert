// Per-pixel lighting, vertex stage: hands the fragment stage object-space directions.
#version 120

uniform mat4 worldViewProj;
// Both in object space; the light's w is 0 for a directional light.
uniform vec4 lightPosition;
uniform vec4 cameraPosition;

varying vec3 vNormal;
varying vec3 vToLight;
varying vec3 vToEye;
varying vec2 vUv;

void main()
{
    gl_Position = worldViewProj * gl_Vertex;
    vNormal = gl_Normal;
    vToLight = lightPosition.xyz - gl_Vertex.xyz * lightPosition.w;
    vToEye = cameraPosition.xyz - gl_Vertex.xyz;
    vUv = gl_MultiTexCoord0.xy;
}
