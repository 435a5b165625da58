// Invert: one minus each colour channel.
#version 120

uniform sampler2D sceneMap;

varying vec2 vUv;

void main()
{
    vec4 c = texture2D(sceneMap, vUv);
    gl_FragColor = vec4(vec3(1.0) - c.rgb, c.a);
}
