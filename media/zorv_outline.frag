// Outline: a Sobel filter on the luminance darkens the scene along its edges.
#version 120

uniform sampler2D sceneMap;
// (1 / width, 1 / height, width, height) of the scene.
uniform vec4 texelSize;
uniform vec4 outlineColour;

varying vec2 vUv;

float luminance(vec2 offset)
{
    return dot(texture2D(sceneMap, vUv + offset * texelSize.xy).rgb, vec3(0.299, 0.587, 0.114));
}

void main()
{
    float tl = luminance(vec2(-1.0, -1.0));
    float t = luminance(vec2(0.0, -1.0));
    float tr = luminance(vec2(1.0, -1.0));
    float l = luminance(vec2(-1.0, 0.0));
    float r = luminance(vec2(1.0, 0.0));
    float bl = luminance(vec2(-1.0, 1.0));
    float b = luminance(vec2(0.0, 1.0));
    float br = luminance(vec2(1.0, 1.0));
    float gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
    float gy = (bl + 2.0 * b + br) - (tl + 2.0 * t + tr);
    float edge = clamp(sqrt(gx * gx + gy * gy), 0.0, 1.0);
    vec4 c = texture2D(sceneMap, vUv);
    gl_FragColor = vec4(mix(c.rgb, outlineColour.rgb, edge), c.a);
}
