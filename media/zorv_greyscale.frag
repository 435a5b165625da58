// Greyscale: every channel becomes the luminance (Rec. 601 weights).
#version 120

uniform sampler2D sceneMap;

varying vec2 vUv;

void main()
{
    vec4 c = texture2D(sceneMap, vUv);
    float luminance = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(vec3(luminance), c.a);
}
