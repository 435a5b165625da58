// Bright pass of the bloom: what exceeds the threshold, rescaled to the full range.
#version 120

uniform sampler2D sceneMap;
uniform float threshold;

varying vec2 vUv;

void main()
{
    vec4 c = texture2D(sceneMap, vUv);
    gl_FragColor = vec4(max(c.rgb - vec3(threshold), vec3(0.0)) / (1.0 - threshold), 1.0);
}
